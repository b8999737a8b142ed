/*
 * Reads the port of a URL with std::from_chars, which skips no spaces and takes no sign for an
 * unsigned type.
 */
#include "url/port.h"

#include <charconv>
#include <system_error>

namespace url {

int32_t ReadPortNumber(std::string_view text) {
  if (text.empty()) return kNoPort;
  uint16_t port = 0;
  const auto [stop, error] = std::from_chars(text.begin(), text.end(), port);
  // Stopping early means trailing text, as in 80x, and a number such as 99999 sets the error.
  return error == std::errc() && stop == text.end() ? port : kInvalidPort;
}

}  // namespace url
