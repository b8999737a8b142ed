#pragma once

#include <cstdint>

#include "vorn/net/response_info.h"

namespace vorn::net {

// The result that a WinINet or Win32 error code stands for. 0 is success.
RequestResult WininetErrorToResponse(uint32_t error);

// The result of the call that has just failed on this thread. It is never a success, even if the
// call left no error code.
RequestResult LastWininetFailure();

}  // namespace vorn::net
