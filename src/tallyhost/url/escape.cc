/*
 * Supplies the parts of percent escaping that need no template, all built on the predicate form of
 * AppendEscapedText.
 */
#include "url/escape.h"

#include "absl/strings/ascii.h"

namespace url {

void AppendEscapedCodePoint(char32_t code_point, CanonOutput& output) {
  // UTF-8 takes at most four bytes, so é becomes C3 A9 here and then %C3%A9.
  RawCanonOutput<4> utf8;
  AppendCodePoint(code_point, utf8);
  for (const char byte : utf8.view()) AppendEscapedByte(byte, output);
}

bool AppendEscapedText(std::string_view text, CharClass safe, CanonOutput& output) {
  const auto is_safe = [safe](char c) { return IsIn(safe, c); };
  return AppendEscapedText(text, is_safe, output);
}

// A '%' counts as printable, so escapes already in the text are not escaped again.
void AppendEscapedInvalidText(std::string_view text, CanonOutput& output) {
  AppendEscapedText(text, absl::ascii_isgraph, output);
}

void AppendEscapedInvalidText(std::u16string_view text, CanonOutput& output) {
  AppendEscapedText(text, absl::ascii_isgraph, output);
}

}  // namespace url
