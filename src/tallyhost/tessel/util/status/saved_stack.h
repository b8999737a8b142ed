#pragma once

#include <string>

#include "absl/status/status.h"
#include "absl/strings/cord.h"

// With the flag util_status_save_stack_trace, a new failure remembers the stack that made it.

namespace util {

// If the flag is set, stores the current stack in `status`, without this call and its caller.
void MaybeSaveStack(absl::Status& status);

// Puts the stacks saved in `from` in front of those saved in `to`.
void CopySavedStacks(const absl::Status& from, absl::Status& to);

// Renders what is stored under kStackTraceKey, one frame in each line.
std::string SavedStacksText(const absl::Cord& records);

}  // namespace util
