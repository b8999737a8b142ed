#include "mini_vitreon/base/format_string.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace base {
namespace {

constexpr int kStackBufferSize = 1024;
constexpr int kMaxLength = 0x1FFFFFF;

class ScopedClearErrors {
 public:
  ScopedClearErrors() {
    errno = 0;
    SetLastError(0);
  }
  ~ScopedClearErrors() {
    errno = errno_;
    SetLastError(last_error_);
  }

 private:
  const DWORD last_error_ = GetLastError();
  const int errno_ = errno;
};

}  // namespace

std::string FormatString(const char* format, ...) {
  std::string text;
  va_list arguments;
  va_start(arguments, format);
  AppendFormatString(&text, format, arguments);
  va_end(arguments);
  return text;
}

void AppendFormatString(std::string* out, const char* format, va_list arguments) {
  const ScopedClearErrors clear_errors;

  // Counting comes first because the formatter treats a short buffer as an invalid parameter.
  va_list counted;
  va_copy(counted, arguments);
  const int length = _vscprintf_p_l(format, nullptr, counted);
  va_end(counted);
  if (length <= 0 || length > kMaxLength) return;

  char on_stack[kStackBufferSize];
  std::vector<char> on_heap(length < kStackBufferSize ? 0 : length + 1);
  char* const buffer = on_heap.empty() ? on_stack : on_heap.data();
  const int written = _vsprintf_p_l(buffer, length + 1, format, nullptr, arguments);
  if (written > 0) out->append(buffer, written);
}

}  // namespace base
