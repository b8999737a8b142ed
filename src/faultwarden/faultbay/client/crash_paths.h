#pragma once

// The process-wide state that ties this process to its handler, and the code that runs in a crash.
// FaultbayClient drives it.

#include "faultbay/util/win/registration_protocol_win.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay::internal {

// A crash waits for as long as the state is unknown.
enum class HandlerStartState : int32_t { kUnknown = 0, kStarted = 1, kFailed = 2 };

void SetHandlerStartState(HandlerStartState state);

// Readies the records that a new handler will read, and says where they are.
ClientAddresses PrepareForHandler();

// Sends later requests through `events`. They are never closed, not even once they are replaced,
// since another thread may be about to use them. Requires PrepareForHandler.
void SetDumpEvents(const DumpEvents& events);

// Has later waits for the handler end once `process` has ended; null leaves them unlimited. It is
// never closed, like the events.
void SetHandlerProcess(HANDLE process);

// Routes unhandled exceptions, abort() and heap corruption to the handler: the first two for good,
// the last for as long as the result lives.
[[nodiscard]] ScopedVectoredExceptionRegistration InstallCrashPaths();

}  // namespace faultbay::internal
