#pragma once

#include <string>
#include <string_view>

namespace base {

// `text` as it may stand inside a log line, which it can neither end nor mislead. Control
// characters and the bytes of ill-formed UTF-8 become escapes: \n, \r, \t, or \x and two hex
// digits for each byte. A backslash is doubled, so an escape in the result always is one. Every
// other character stays as it is.
std::string EscapeForLog(std::string_view text);

}  // namespace base
