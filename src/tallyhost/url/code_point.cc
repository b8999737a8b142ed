/*
 * Moves single code points between char32_t and UTF-8 or UTF-16 text. The readers advance the
 * caller's view even when they return nothing, so a loop over bad text still ends.
 */
#include "url/code_point.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstddef>

namespace url {
namespace {

// One test covers both encodings: U8_NEXT reports an ill-formed sequence as a negative value,
// while U16_NEXT hands back an unpaired surrogate as it is, and the macro refuses both.
std::optional<char32_t> IfCharacter(UChar32 value) {
  if (!U_IS_UNICODE_CHAR(value)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

std::optional<char32_t> ReadCodePoint(std::string_view& text) {
  size_t taken = 0;
  UChar32 value = 0;
  U8_NEXT(text, taken, text.size(), value);
  text.remove_prefix(taken);
  return IfCharacter(value);
}

std::optional<char32_t> ReadCodePoint(std::u16string_view& text) {
  size_t taken = 0;
  UChar32 value = 0;
  U16_NEXT(text, taken, text.size(), value);
  text.remove_prefix(taken);
  return IfCharacter(value);
}

// The unsafe macro checks nothing, so the caller must pass a real code point.
void AppendCodePoint(char32_t code_point, CanonOutput& output) {
  char units[U8_MAX_LENGTH];
  size_t count = 0;
  U8_APPEND_UNSAFE(units, count, code_point);
  output.Append({units, count});
}

void AppendCodePoint(char32_t code_point, CanonOutputW& output) {
  char16_t units[U16_MAX_LENGTH];
  size_t count = 0;
  U16_APPEND_UNSAFE(units, count, code_point);
  output.Append({units, count});
}

}  // namespace url
