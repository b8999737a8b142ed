#include "mini_vitreon/base/logging.h"

#include <windows.h>

#include <io.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "mini_vitreon/base/format_string.h"

namespace logging {
namespace {

std::atomic<uint32_t> g_destination = kLogToNowhere;

std::string SeverityName(Severity severity) {
  constexpr const char* kNames[] = {"INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};
  if (severity < 0) return "VERBOSE" + std::to_string(-int64_t{severity});
  return severity < std::ssize(kNames) ? kNames[severity] : "UNKNOWN";
}

// Returns the prefix followed by `text`, cut to fit. Needs no heap.
std::array<char, 256> Prefix(std::string_view file, int line, const char* severity,
                             const char* text = "") {
  file.remove_prefix(file.find_last_of("\\/") + 1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::array<char, 256> prefix;
  std::snprintf(prefix.data(), prefix.size(),
                "[%lu:%lu:%04d%02d%02d,%02d%02d%02d.%03d:%s %.*s:%d] %s", GetCurrentProcessId(),
                GetCurrentThreadId(), now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond, now.wMilliseconds, severity, static_cast<int>(file.size()),
                file.data(), line, text);
  return prefix;
}

std::string SystemErrorText(DWORD error) {
  wchar_t buffer[256];
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, buffer, std::size(buffer), nullptr);
  if (length == 0) {
    return base::FormatString("Error %lu while retrieving error %lu", GetLastError(), error);
  }
  std::wstring_view text(buffer, length);
  if (text.ends_with(L' ')) text.remove_suffix(1);
  return base::FormatString("%s (%lu)", base::ConvertWideToUtf8(text).c_str(), error);
}

}  // namespace

bool SetLogDestination(const LogSettings& settings) {
  g_destination = settings.destination;
  return true;
}

uint32_t LastSystemErrorCode() { return GetLastError(); }

void LogErrorAfterCrash(const char* file, int line, const char* text) {
  if ((g_destination & kLogToStderr) == 0) return;
  auto buffer = Prefix(file, line, "ERROR", text);
  const size_t length = std::strlen(buffer.data());
  buffer[length] = '\n';
  // The runtime's own writes take a lock, which a crashed thread may hold for good.
  DWORD written;
  WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))), buffer.data(), length + 1,
            &written, nullptr);
}

LogMessage::LogMessage(const char* /*function*/, const char* file, int line, Severity severity)
    : severity_(severity) {
  stream_.fill('0');
  stream_ << Prefix(file, line, SeverityName(severity).c_str()).data();
}

LogMessage::LogMessage(const char* function, const char* file, int line,
                       std::unique_ptr<std::string> check_text)
    : LogMessage(function, file, line, kFatal) {
  stream_ << "Check failed: " << *check_text << ". ";
}

LogMessage::~LogMessage() {
  if (severity_ == kFatal) EmitAndStop();
  Emit();
  SetLastError(last_error_);
}

void LogMessage::Emit() {
  if ((g_destination & kLogToStderr) == 0) return;
  stream_ << '\n';
  fputs(stream_.str().c_str(), stderr);
  fflush(stderr);
}

void LogMessage::EmitAndStop() {
  Emit();
  __debugbreak();
  // A debugger may step over the breakpoint.
  __builtin_trap();
}

LogMessageFatal::~LogMessageFatal() { EmitAndStop(); }

Win32ErrorLogMessage::~Win32ErrorLogMessage() { AppendErrorText(); }

void Win32ErrorLogMessage::AppendErrorText() { *this << ": " << SystemErrorText(error_); }

Win32ErrorLogMessageFatal::~Win32ErrorLogMessageFatal() {
  AppendErrorText();
  EmitAndStop();
}

}  // namespace logging
