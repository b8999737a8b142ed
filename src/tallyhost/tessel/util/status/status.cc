/*
 * Builds a status, then adds the stack and the source location.
 */
#include "tessel/util/status/status.h"

#include "absl/flags/flag.h"
#include "tessel/util/status/saved_stack.h"
#include "tessel/util/status/status_trace.h"

ABSL_FLAG(bool, ret_check_abort_on_failure, false,
          "Make failed return-checks crash like fatal checks");

namespace util {

absl::Status MakeStatus(absl::StatusCode code, std::string_view message, SourceLocation location) {
  absl::Status status(code, message);
  // Called directly from here, as the saved stack leaves out exactly one caller.
  MaybeSaveStack(status);
  AddSourceLocation(status, location);
  return status;
}

}  // namespace util
