#pragma once

#include <cstdarg>
#include <string>

namespace base {

// Formats as the system's printf does, positional arguments included. A result that cannot be
// formatted, or that is longer than 0x1FFFFFF bytes, counts as empty. Neither errno nor the
// thread's last error changes.
[[gnu::format(ms_printf, 1, 2)]] std::string FormatString(const char* format, ...);
[[gnu::format(ms_printf, 2, 0)]] void AppendFormatString(std::string* out, const char* format,
                                                         va_list arguments);

}  // namespace base
