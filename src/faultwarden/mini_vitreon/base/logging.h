#pragma once

// Log lines and checks, for use from any thread:
//
//   LOG_ERROR() << "no room for " << path;
//   LOG_LAST_ERROR() << "CreateFile " << path;   // Ends in the text of GetLastError().
//   CHECK(file.is_valid()) << "optional detail";
//   CHECK_WIN32(CloseHandle(handle)) << "CloseHandle";
//
// Checks are evaluated in every build. A failed one, like a fatal line, ends in a breakpoint.

#include <concepts>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "mini_vitreon/base/file_path.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace logging {

// Values below zero are levels of verbosity.
using Severity = int32_t;
inline constexpr Severity kInfo = 0;
inline constexpr Severity kWarning = 1;
inline constexpr Severity kError = 2;
inline constexpr Severity kErrorReport = 3;
inline constexpr Severity kFatal = 4;

inline constexpr uint32_t kLogToNowhere = 1;
inline constexpr uint32_t kLogToStderr = 4;

struct LogSettings {
  uint32_t destination = kLogToNowhere;
};

// Applies to the whole module. Nothing is written until a destination holds kLogToStderr.
bool SetLogDestination(const LogSettings& settings);

uint32_t LastSystemErrorCode();

// Writes an ERROR line after a crash, when the heap and the stream may be corrupt or locked.
void LogErrorAfterCrash(const char* file, int line, const char* text);

// One line, which the destructor writes in one piece. Wide text and paths go in as UTF-8. It leaves
// the thread's last error as it was before the line began, so that a caller may still act on the
// error of a call that logged its failure.
class LogMessage {
 public:
  LogMessage(const char* function, const char* file, int line, Severity severity);
  // Starts the fatal line of a failed comparison.
  LogMessage(const char* function, const char* file, int line,
             std::unique_ptr<std::string> check_text);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  virtual ~LogMessage();

  template <typename T>
  LogMessage& operator<<(const T& value) {
    if constexpr (std::convertible_to<const T&, std::wstring_view>) {
      stream_ << base::ConvertWideToUtf8(value);
    } else {
      stream_ << value;
    }
    return *this;
  }
  LogMessage& operator<<(const base::FilePath& path) { return *this << path.value(); }

 protected:
  void Emit();
  [[noreturn]] void EmitAndStop();

 private:
  // First, so that it is taken before anything else runs.
  const uint32_t last_error_ = LastSystemErrorCode();
  std::ostringstream stream_;
  Severity severity_;
};

class LogMessageFatal final : public LogMessage {
 public:
  LogMessageFatal(const char* function, const char* file, int line)
      : LogMessage(function, file, line, kFatal) {}
  [[noreturn]] ~LogMessageFatal() override;
};

// A line that ends in the system's text for `error`.
class Win32ErrorLogMessage : public LogMessage {
 public:
  Win32ErrorLogMessage(const char* function, const char* file, int line, Severity severity,
                       uint32_t error)
      : LogMessage(function, file, line, severity), error_(error) {}
  ~Win32ErrorLogMessage() override;

 protected:
  void AppendErrorText();

 private:
  uint32_t error_;
};

class Win32ErrorLogMessageFatal final : public Win32ErrorLogMessage {
 public:
  Win32ErrorLogMessageFatal(const char* function, const char* file, int line, uint32_t error)
      : Win32ErrorLogMessage(function, file, line, kFatal, error) {}
  [[noreturn]] ~Win32ErrorLogMessageFatal() override;
};

template <std::integral T>
std::unique_ptr<std::string> BuildCheckOpText(T a, T b, const char* expression) {
  return std::make_unique<std::string>(std::string(expression) + " (" + std::to_string(a) +
                                       " vs. " + std::to_string(b) + ")");
}

// Null if `holds(a, b)`, and otherwise the text of the failure.
template <std::integral T, typename Relation>
std::unique_ptr<std::string> CheckRelation(T a, T b, Relation holds, const char* expression) {
  return holds(a, b) ? nullptr : BuildCheckOpText(a, b, expression);
}

}  // namespace logging

#define LOGGING_SITE __PRETTY_FUNCTION__, __FILE__, __LINE__

#define LOG_INFO() ::logging::LogMessage(LOGGING_SITE, ::logging::kInfo)
#define LOG_WARNING() ::logging::LogMessage(LOGGING_SITE, ::logging::kWarning)
#define LOG_ERROR() ::logging::LogMessage(LOGGING_SITE, ::logging::kError)
#define LOG_FATAL() ::logging::LogMessageFatal(LOGGING_SITE)

#define LOG_LAST_ERROR_AT(severity) \
  ::logging::Win32ErrorLogMessage(LOGGING_SITE, severity, ::logging::LastSystemErrorCode())
#define LOG_LAST_ERROR() LOG_LAST_ERROR_AT(::logging::kError)
#define LOG_LAST_ERROR_AS_WARNING() LOG_LAST_ERROR_AT(::logging::kWarning)

#define NOTREACHED() LOG_FATAL() << "NOTREACHED hit. "

// The loops run at most once. Unlike an `if`, they cannot capture the caller's `else`.
#define CHECK(condition) \
  while (!(condition)) LOG_FATAL() << "Check failed: " #condition ". "

#define CHECK_WIN32(condition)                                                         \
  while (!(condition))                                                                 \
  ::logging::Win32ErrorLogMessageFatal(LOGGING_SITE, ::logging::LastSystemErrorCode()) \
      << "Check failed: " #condition ". "

// Compares two integers of one type and prints both on failure: CHECK_THAT(size, <=, limit).
#define CHECK_THAT(a, relation, b)                                                        \
  while (auto check_text = ::logging::CheckRelation(                                      \
             a, b, [](auto x, auto y) { return x relation y; }, #a " " #relation " " #b)) \
  ::logging::LogMessage(LOGGING_SITE, std::move(check_text))
