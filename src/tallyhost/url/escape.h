// Reading and writing percent escapes.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "url/canon_output.h"
#include "url/char_class.h"
#include "url/code_point.h"

namespace url {

inline constexpr size_t kEscapeLength = 3;

// The byte that the text's leading "%XX" stands for, or nothing when it begins otherwise.
template <typename Unit>
std::optional<uint8_t> PeekEscape(std::basic_string_view<Unit> text) {
  if (text.size() < kEscapeLength || text[0] != '%' || !IsIn(CharClass::kHexDigit, text[1]) ||
      !IsIn(CharClass::kHexDigit, text[2])) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(HexDigitValue(text[1]) << 4 | HexDigitValue(text[2]));
}

// Writes "%XX", with uppercase digits.
template <typename Unit>
void AppendEscapedByte(uint8_t byte, CanonOutputT<Unit>& output) {
  constexpr Unit kDigits[] = {'0', '1', '2', '3', '4', '5', '6', '7',
                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  const Unit escape[kEscapeLength] = {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
  output.Append({escape, kEscapeLength});
}

// Writes one escape for each byte of the code point's UTF-8 form.
void AppendEscapedCodePoint(char32_t code_point, CanonOutput& output);

// Copies the ASCII characters that `is_safe` accepts from UTF-8 or UTF-16 text and escapes all
// other code points. Returns false when one could not be read and U+FFFD took its place.
template <typename Unit, typename Predicate>
bool AppendEscapedText(std::basic_string_view<Unit> text, Predicate is_safe, CanonOutput& output) {
  bool well_formed = true;
  while (!text.empty()) {
    if (const char c = static_cast<char>(text.front()); IsAscii(text.front()) && is_safe(c)) {
      output.Append(c);
      text.remove_prefix(1);
    } else {
      const std::optional<char32_t> code_point = ReadCodePoint(text);
      well_formed &= code_point.has_value();
      AppendEscapedCodePoint(code_point.value_or(kReplacementCharacter), output);
    }
  }
  return well_formed;
}

// The same, copying the members of a class.
bool AppendEscapedText(std::string_view text, CharClass safe, CanonOutput& output);

// Writes text that has no canonical form so that it stays readable: only spaces, control
// characters and non-ASCII code points are escaped.
void AppendEscapedInvalidText(std::string_view text, CanonOutput& output);
void AppendEscapedInvalidText(std::u16string_view text, CanonOutput& output);

}  // namespace url
