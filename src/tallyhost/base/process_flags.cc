// Flags for the set-up of a whole process, which a library leaves to its host. They are registered,
// and nothing acts on them.

#include <cstdint>
#include <string>

#include "absl/base/no_destructor.h"
#include "absl/base/thread_annotations.h"
#include "absl/flags/flag.h"
#include "absl/synchronization/mutex.h"

namespace {

// `mu` guards `text`, since a flag can be set from any thread.
struct ProcfsPrefix {
  absl::Mutex mu;
  std::string text ABSL_GUARDED_BY(mu);
};

void StoreProcfsPrefix(const std::string& text) {
  // Created on the first call, which the hook makes at load, so it doesn't depend on the order of
  // initializers. It is never destroyed, so setting the flag during exit still finds a live mutex
  // and string.
  static absl::NoDestructor<ProcfsPrefix> storage;
  ProcfsPrefix& prefix = *storage;
  absl::MutexLock lock(&prefix.mu);
  prefix.text = text;
}

}  // namespace

ABSL_FLAG(std::string, mlock_style, "",
          "How memory is locked: none, startup, all, executable-all, executable-hot or executable. "
          "If empty, a hint is taken from the environment");
ABSL_FLAG(bool, harden_with_context, true, "Harden WithContext against invalid use cases");
ABSL_FLAG(int32_t, virtual_memory_limit_mb, 0,
          "Maximum virtual memory in MB; unlimited unless positive");
ABSL_FLAG(std::string, chroot, "",
          "If root, change the root to this directory; env takes it from an environment variable");
ABSL_FLAG(bool, silent_init, false, "No log message on initialization");
// The hook copies the text at load and again after each change, so the stored prefix follows the
// flag.
ABSL_FLAG(std::string, procfs_prefix, "",
          "string to prepend to /proc filenames opened via OpenProcFile")
    .OnUpdate([] { StoreProcfsPrefix(absl::GetFlag(FLAGS_procfs_prefix)); });
