#pragma once

#include <optional>
#include <string_view>

#include "url/canon_output.h"

namespace url {

// What is written in place of a code point that could not be read.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Takes one code point off the front of UTF-8 or UTF-16 text, which must not be empty. Returns
// nothing for a noncharacter and for an ill-formed sequence, whose maximal subpart it takes.
std::optional<char32_t> ReadCodePoint(std::string_view& text);
std::optional<char32_t> ReadCodePoint(std::u16string_view& text);

// Writes a code point in UTF-8 or UTF-16.
void AppendCodePoint(char32_t code_point, CanonOutput& output);
void AppendCodePoint(char32_t code_point, CanonOutputW& output);

}  // namespace url
