/*
 * Rewrites parts of a URL in canonical form, appending them to an output that may already hold
 * earlier parts. The functions note the output's length after any leading delimiter and take the
 * range from there, so delimiters stay outside `written`. Text that breaks the rules is escaped or
 * replaced and still written; where a function can fail, the return value alone tells of it.
 */
#include "url/canon_components.h"

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "url/char_class.h"
#include "url/code_point.h"
#include "url/escape.h"
#include "url/port.h"

namespace url {
namespace {

ComponentRange WriteEscaped(std::string_view text, CharClass safe, CanonOutput& output) {
  const int32_t begin = output.length();
  // The result is dropped, so ill-formed text in a query or in user info is replaced without a
  // failure.
  AppendEscapedText(text, safe, output);
  return output.RangeFrom(begin);
}

}  // namespace

bool CanonScheme(std::string_view scheme, CanonOutput& output, ComponentRange& written) {
  const int32_t begin = output.length();
  bool ok = !scheme.empty();
  for (bool first = true; !scheme.empty(); first = false) {
    // ReadCodePoint takes what it reads off the front of `scheme`, so the first byte has to be
    // saved before it. For "é" that byte is 0xC3, which is not allowed, and the whole character
    // becomes "%C3%A9".
    const char lead = scheme.front();
    const char32_t code_point = ReadCodePoint(scheme).value_or(kReplacementCharacter);
    const bool allowed = first ? absl::ascii_isalpha(lead) : IsIn(CharClass::kScheme, lead);
    ok &= allowed;
    // A "%" stays so that the escapes of a rejected scheme are not escaped again on the next pass.
    if (allowed || lead == '%') {
      output.Append(absl::ascii_tolower(lead));
    } else {
      AppendEscapedCodePoint(code_point, output);
    }
  }
  written = output.RangeFrom(begin);
  output.Append(':');
  return ok;
}

void CanonUserInfo(std::string_view username, std::string_view password, CanonOutput& output,
                   ComponentRange& written_username, ComponentRange& written_password) {
  written_username = written_password = {};
  if (username.empty() && password.empty()) return;
  written_username = WriteEscaped(username, CharClass::kUserInfoSafe, output);
  if (!password.empty()) {
    output.Append(':');
    written_password = WriteEscaped(password, CharClass::kUserInfoSafe, output);
  }
  output.Append('@');
}

bool CanonPort(std::string_view port, int32_t default_port, CanonOutput& output,
               ComponentRange& written) {
  written = {};
  const int32_t number = ReadPortNumber(port);
  // Numbers are compared, not digits: "0080" is 80 and disappears when 80 is the default.
  if (number == kNoPort || number == default_port) return true;
  output.Append(':');
  const int32_t begin = output.length();
  if (number == kInvalidPort) {
    // There is no number to print, so the text itself is kept: "000065536" keeps its zeros.
    AppendEscapedInvalidText(port, output);
  } else {
    output.Append(absl::StrCat(number));
  }
  written = output.RangeFrom(begin);
  return number != kInvalidPort;
}

void CanonQuery(std::optional<std::string_view> query, CanonOutput& output,
                ComponentRange& written) {
  written = {};
  // An absent query writes nothing, while an empty one writes "?" and gets an empty range behind
  // it.
  if (!query) return;
  output.Append('?');
  written = WriteEscaped(*query, CharClass::kQuerySafe, output);
}

void CanonRef(std::optional<std::string_view> ref, CanonOutput& output, ComponentRange& written) {
  written = {};
  if (!ref) return;
  output.Append('#');
  const int32_t begin = output.length();
  while (!ref->empty()) {
    const char32_t code_point = ReadCodePoint(*ref).value_or(kReplacementCharacter);
    // 0 matches neither branch and vanishes: x, NUL, y, 0x01 becomes "xy%01". 0x7F passes
    // unescaped.
    if (code_point >= ' ') {
      AppendCodePoint(code_point, output);
    } else if (code_point != 0) {
      AppendEscapedCodePoint(code_point, output);
    }
  }
  written = output.RangeFrom(begin);
}

bool CanonOpaqueComponent(std::optional<std::string_view> component, std::optional<char> separator,
                          CanonOutput& output, ComponentRange& written) {
  written = {};
  if (!component) return true;
  if (separator) output.Append(*separator);
  const int32_t begin = output.length();
  const auto is_safe = [](char c) { return c >= ' '; };
  // Unlike in WriteEscaped, the result is handed on, so ill-formed UTF-8 makes the call fail.
  const bool ok = AppendEscapedText(*component, is_safe, output);
  written = output.RangeFrom(begin);
  return ok;
}

}  // namespace url
