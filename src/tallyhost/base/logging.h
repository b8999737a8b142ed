#pragma once

#include <string>

#include "absl/base/log_severity.h"

// Linking this library sets up logging at load: lines of INFO and up go to standard error and the
// debugger with the local date, and the diagnostics of Abseil and Protocol Buffers take the same
// form. Nobody else may call absl::InitializeLog. The hooks below may run on any thread.

namespace base {

// Writes one of Abseil's internal diagnostics as an ordinary log line.
void InternalLogToLog(absl::LogSeverity severity, const char* file, int line,
                      const std::string& message);

// Installs the next two hooks in Abseil's raw logging. Only the first call has an effect.
void InstallRawLogHooks();

// Returns whether a raw line is to be written, and if so writes the usual prefix and moves the
// buffer past it.
bool RawLogPrefixHook(absl::LogSeverity severity, const char* file, int line, char** buffer,
                      int* size);

// Writes the stack to standard error and aborts the process.
[[noreturn]] void AbortHook();

}  // namespace base
