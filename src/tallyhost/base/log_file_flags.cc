#include "base/log_file_flags.h"

#include <cstdlib>
#include <string>

#include "absl/flags/flag.h"

namespace base {

constinit std::atomic<bool> logs_go_to_stderr = false;

namespace {

std::string DefaultLogDirectory() {
  for (const char* variable : {"QUARROW_LOG_DIR", "TEST_TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace
}  // namespace base

// Abseil works out a default on first use. Attaching a hook makes that happen at load.
ABSL_FLAG(std::string, log_dir, base::DefaultLogDirectory(),
          "If specified, logfiles are written into this directory instead of the default logging "
          "directory.")
    .OnUpdate([] {});
ABSL_FLAG(std::string, log_link, "", "Directory for additional links to log files");
