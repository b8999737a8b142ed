#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crash_reporter {

// Conversions that give no value for ill-formed text.
std::optional<std::wstring> StrictUtf8ToWide(std::string_view utf8);
std::optional<std::string> StrictWideToUtf8(std::wstring_view wide);

// The text in UTF-8, or "[failed]".
std::string Printable(std::wstring_view wide);

// Printable, escaped as base::EscapeForLog escapes it.
std::string PrintableForLog(std::wstring_view wide);

}  // namespace crash_reporter
