#pragma once

#include <cstddef>

#include "absl/functional/function_ref.h"

namespace base {

// For tests: returns how often operator new ran during `work`. Windows only, as the sanitizers
// bring an operator new of their own.
size_t CountAllocations(absl::FunctionRef<void()> work);

}  // namespace base
