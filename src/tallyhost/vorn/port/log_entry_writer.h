#pragma once

#include <string_view>

namespace vorn::port {

// Only kFatal ends the process.
enum class LogSeverity { kInfo = 0, kWarning = 1, kError = 2, kFatal = 3, kDFatal = 4 };

// Where log statements go. The logger makes one call at a time.
class LogEntryWriter {
 public:
  virtual ~LogEntryWriter() = default;
  virtual void Write(LogSeverity severity, std::string_view text) = 0;
};

// Writes the severity's name, a blank and the text to standard error, as one line.
class CerrLogEntryWriter : public LogEntryWriter {
 public:
  void Write(LogSeverity severity, std::string_view text) override;
};

}  // namespace vorn::port
