#pragma once

#include "absl/functional/any_invocable.h"

namespace vorn::base {

// Runs and destroys `task` on a thread that nobody waits for. The singletons stay until then, even
// if the process begins to exit. If the system has no thread to give, the caller destroys `task`
// unrun and gets false.
bool RunInBackground(absl::AnyInvocable<void()> task);

}  // namespace vorn::base
