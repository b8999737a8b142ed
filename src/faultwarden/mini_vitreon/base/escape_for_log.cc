#include "mini_vitreon/base/escape_for_log.h"

#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementInUtf8 = "\xEF\xBF\xBD";

// The C0 and C1 sets and DEL, and what breaks or reorders a line where a reader shows it: the
// line and paragraph separators, and the bidirectional embeddings, overrides and isolates.
bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) ||
         (code_point >= 0x2028 && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

void AppendEscaped(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    switch (byte) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += FormatString("\\x%02x", static_cast<unsigned char>(byte));
    }
  }
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    const std::string_view rest = text;
    const char32_t code_point = TakeUtf8CodePoint(text);
    const std::string_view bytes = rest.substr(0, rest.size() - text.size());
    if (code_point == '\\') {
      escaped += "\\\\";
    } else if (IsControl(code_point) ||
               (code_point == kReplacement && bytes != kReplacementInUtf8)) {
      AppendEscaped(bytes, escaped);
    } else {
      escaped += bytes;
    }
  }
  return escaped;
}

}  // namespace base
