#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` as it may stand inside a log line, which it can neither end nor mislead. Control
// characters, the bytes of ill-formed UTF-8, and the characters that break or reorder a line as a
// reader shows it (U+2028, U+2029, and the bidirectional controls U+202A to U+202E and U+2066 to
// U+2069) become escapes: \n, \r, \t, or \x and two hex digits for each byte. A backslash is
// doubled, so an escape in the result always is one. Every other character stays as it is.
std::string EscapeForLog(std::string_view text);

}  // namespace base
