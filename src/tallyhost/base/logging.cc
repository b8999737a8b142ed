/*
 * Brings three sources of log lines into one form while the library loads: LOG, Abseil's raw
 * logging and Protocol Buffers. Diagnostics that arrive as a string go through InternalLogToLog
 * and become ordinary LOG lines. Raw lines don't take that path: RawLogPrefixHook only filters
 * them and writes their prefix, and a fatal one ends in AbortHook.
 */
#include "base/logging.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "absl/base/call_once.h"
#include "absl/base/internal/raw_logging.h"
#include "absl/base/internal/sysinfo.h"
#include "absl/base/no_destructor.h"
#include "absl/log/globals.h"
#include "absl/log/internal/globals.h"
#include "absl/log/internal/log_format.h"
#include "absl/log/log.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "absl/time/clock.h"
#include "absl/time/time.h"
#include "absl/types/span.h"
#include "base/examine_stack.h"
#include "base/log_file_flags.h"
#include "google/protobuf/stubs/logging.h"

namespace base {
namespace {

void ProtobufLogToLog(google::protobuf::LogLevel level, const char* file, int line,
                      const std::string& message) {
  // The cast below keeps the number, so both libraries have to count their levels alike. A fatal
  // message then ends the process inside LOG.
  static_assert(google::protobuf::LOGLEVEL_FATAL == static_cast<int>(absl::LogSeverity::kFatal));
  InternalLogToLog(static_cast<absl::LogSeverity>(level), file, line, message);
}

// absl::InitializeLog would look for a zone file while the DLL loads, find none on Windows and
// settle for UTC. The C runtime knows the local zone without one.
void InitializeLogWithoutFiles() {
  absl::TimeZone local;
  absl::LoadTimeZone("libc:localtime", &local);
  absl::log_internal::SetTimeZone(local);
  // Comes after the time zone, so that no line is formatted as initialized without one.
  absl::log_internal::SetInitialized();
}

// The C runtime buffers a redirected standard error, and Abseil flushes it only from WARNING up. A
// crash would lose the INFO lines that lead up to it.
class FlushingSink final : public absl::LogSink {
 public:
  // Writes nothing itself. Abseil's sink for standard error was registered earlier and gets each
  // line first, so the text is already in the buffer.
  void Send(const absl::LogEntry&) override { std::fflush(stderr); }
};

[[maybe_unused]] const bool installed = [] {
  InitializeLogWithoutFiles();
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  // Never removed or destroyed, since lines may still be logged during exit.
  static absl::NoDestructor<FlushingSink> flushing_sink;
  absl::AddLogSink(flushing_sink.get());
  logs_go_to_stderr = true;
  absl::raw_log_internal::RegisterInternalLogFunction(InternalLogToLog);
  google::protobuf::SetLogHandler(ProtobufLogToLog);
  InstallRawLogHooks();
  return true;
}();

}  // namespace

void InternalLogToLog(absl::LogSeverity severity, const char* file, int line,
                      const std::string& message) {
  // AtLocation makes the line name the place of the diagnostic instead of this one. LEVEL brings
  // odd severities into range: 5 becomes ERROR and -1 becomes INFO.
  LOG(LEVEL(severity)).AtLocation(file, line) << message;
}

void InstallRawLogHooks() {
  static constinit absl::once_flag once;
  absl::call_once(once, [] {
    absl::raw_log_internal::RegisterLogFilterAndPrefixHook(RawLogPrefixHook);
    absl::raw_log_internal::RegisterAbortHook(
        [](const char*, int, const char*, const char*, const char*) { AbortHook(); });
  });
}

bool RawLogPrefixHook(absl::LogSeverity severity, const char* file, int line, char** buffer,
                      int* size) {
  // The threshold can't hold back ERROR and FATAL; only the minimum level can.
  if (severity < absl::LogSeverity::kError && severity < absl::StderrThreshold()) return false;
  if (severity < absl::MinLogLevel()) return false;
  // FormatLogPrefix moves the start of `rest` forward as it writes, so what is left is the room
  // for the message.
  absl::Span<char> rest(*buffer, *size);
  absl::log_internal::FormatLogPrefix(
      severity, absl::Now(), absl::base_internal::GetTID(),
      absl::raw_log_internal::Basename(file, static_cast<int>(std::strlen(file))), line,
      absl::log_internal::PrefixFormat::kNotRaw, rest);
  *buffer = rest.data();
  *size = static_cast<int>(rest.size());
  return true;
}

void AbortHook() {
  DumpStackTrace(
      1,
      [](const char* line, void*) {
        absl::raw_log_internal::AsyncSignalSafeWriteError(line, std::strlen(line));
      },
      nullptr);
  // The stack is already written, so this keeps Abseil from adding a second one on the abort
  // signal.
  absl::log_internal::SetSuppressSigabortTrace(true);
  std::abort();
}

}  // namespace base
