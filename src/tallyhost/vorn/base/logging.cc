#include "vorn/base/logging.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "absl/base/no_destructor.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"
#include "vorn/base/static_deleter.h"
#include "vorn/port/call_stack.h"
#include "vorn/port/platform.h"

namespace vorn::base {
namespace {

using port::LogSeverity;

absl::Mutex& LogMutex() {
  static absl::NoDestructor<absl::Mutex> mu;
  return *mu;
}

port::LogEntryWriter& Writer() {
  static constinit std::atomic<port::LogEntryWriter*> instance = nullptr;
  return GetSingleton<port::CerrLogEntryWriter>(instance, "port::LogEntryWriter*");
}

std::string Prefix(const char* file, int line) { return absl::StrCat("[", file, ":", line, "] "); }

void Write(LogSeverity severity, std::string_view text) {
  absl::MutexLock lock(&LogMutex());
  Writer().Write(severity, text);
  if (severity == LogSeverity::kFatal) {
    Writer().Write(severity, absl::StrCat("Dumping stack:\n", port::CallStack().ToString(), "\n"));
  }
}

}  // namespace

LogStatement::LogStatement(LogSeverity severity, const char* file, int line) : severity_(severity) {
  text_ << Prefix(file, line);
}

LogStatement::~LogStatement() {
  Write(severity_, text_.view());
  if (severity_ == LogSeverity::kFatal) port::RaiseBreakpoint();
}

void FailCheck(const char* file, int line, std::string_view check, std::string_view expression,
               std::string_view message) {
  Write(LogSeverity::kFatal, absl::StrCat(Prefix(file, line), check, " failed: expression='",
                                          expression, "' ", message));
  std::abort();
}

}  // namespace vorn::base
