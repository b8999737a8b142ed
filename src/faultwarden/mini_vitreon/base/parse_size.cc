#include "mini_vitreon/base/parse_size.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace base {

bool ParseSize(std::string_view text, size_t* value) {
  const size_t blanks = std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size());
  text.remove_prefix(blanks);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);

  size_t magnitude = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude);
  if (error == std::errc::result_out_of_range) magnitude = std::numeric_limits<size_t>::max();

  *value = negative ? 0 : magnitude;
  return blanks == 0 && error == std::errc() && stop == end && *value == magnitude;
}

}  // namespace base
