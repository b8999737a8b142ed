#pragma once

#include <windows.h>

namespace faultbay {

// Fills `context` with the caller's registers as they are at this call: Rip is the return address,
// Rsp the stack pointer after the return, and Rcx is `context` itself. Calls nothing, and leaves
// every register and flag as it found it.
extern "C" void SnapshotThreadContext(CONTEXT* context);

}  // namespace faultbay
