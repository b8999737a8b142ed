#pragma once

#include <string>
#include <string_view>

namespace base {

// Conversions that never fail: each maximal ill-formed run of UTF-8 and each unpaired surrogate
// becomes one U+FFFD.
std::wstring ConvertUtf8ToWide(std::string_view utf8);
std::string ConvertWideToUtf8(std::wstring_view wide);

// Takes one character off the front of a UTF-8 text that is not empty, or one maximal ill-formed
// run, which gives U+FFFD.
char32_t TakeUtf8CodePoint(std::string_view& utf8);

}  // namespace base
