#pragma once

#include <ostream>
#include <sstream>
#include <string_view>

#include "vorn/port/log_entry_writer.h"

// Writes one line to standard error, from any thread: VORN_LOG(kWarning) << "Too slow: " << ms;
// After a kFatal line come the call stack and a breakpoint exception.
#define VORN_LOG(severity) \
  ::vorn::base::LogStatement(::vorn::port::LogSeverity::severity, __FILE__, __LINE__).stream()

// Unless `condition` holds, writes a fatal line and the call stack, and aborts.
#define VORN_CHECK(condition, message) \
  ((condition) ? void() : ::vorn::base::FailCheck(__FILE__, __LINE__, "CHECK", #condition, message))

// The same for a null pointer. Evaluates to the pointer.
#define VORN_CHECK_NOTNULL(pointer) \
  ::vorn::base::CheckNotNull(pointer, "'" #pointer "' Must be non NULL")

namespace vorn::base {

// Collects a message and writes it when destroyed.
class LogStatement {
 public:
  LogStatement(port::LogSeverity severity, const char* file, int line);
  ~LogStatement();

  std::ostream& stream() { return text_; }

 private:
  const port::LogSeverity severity_;
  std::ostringstream text_;
};

[[noreturn]] void FailCheck(const char* file, int line, std::string_view check,
                            std::string_view expression, std::string_view message);

template <typename T>
T* CheckNotNull(T* pointer, std::string_view expression) {
  if (pointer == nullptr) FailCheck(__FILE__, __LINE__, "CHECK_NOTNULL", expression, "");
  return pointer;
}

}  // namespace vorn::base
