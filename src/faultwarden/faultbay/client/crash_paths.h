#pragma once

// The process-wide state that ties this process to its handler, and the code that runs in a crash.
// FaultbayClient drives it.

#include "faultbay/util/win/registration_protocol_win.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay::internal {

// A crash waits for as long as the state is unknown.
enum class HandlerStartState : int32_t { kUnknown = 0, kStarted = 1, kFailed = 2 };

void SetHandlerStartState(HandlerStartState state);

// Whether a start or an attach has succeeded. Only the thread that starts or attaches may rely on
// the answer.
bool HasHandler();

// Readies the records that a new handler will read, and says where they are.
ClientAddresses PrepareForHandler();

// Sends later requests through `events`, to the handler whose process is `handler_process`, and
// has their waits end once that process has ended; a null process leaves them unlimited. A crash
// or a dump request takes the events and the process of one call, never a mix of two. Neither is
// ever closed, not even once replaced, since another thread may be about to use them. Requires
// PrepareForHandler.
void SetConnection(const DumpEvents& events, HANDLE handler_process);

// Routes unhandled exceptions, abort() and heap corruption to the handler: the first two for good,
// the last for as long as the result lives.
[[nodiscard]] ScopedVectoredExceptionRegistration InstallCrashPaths();

}  // namespace faultbay::internal
