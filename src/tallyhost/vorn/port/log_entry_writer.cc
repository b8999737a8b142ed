#include "vorn/port/log_entry_writer.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "absl/strings/str_cat.h"

namespace vorn::port {
namespace {

std::string_view SeverityName(LogSeverity severity) {
  static constexpr std::string_view kNames[] = {"INFO", "WARNING", "ERROR", "FATAL", "DFATAL"};
  const auto index = static_cast<size_t>(severity);
  return index < std::size(kNames) ? kNames[index] : "<Unknown severity>";
}

}  // namespace

void CerrLogEntryWriter::Write(LogSeverity severity, std::string_view text) {
  // A single write keeps the line whole among those of other loggers.
  const std::string line = absl::StrCat(SeverityName(severity), " ", text, "\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vorn::port
