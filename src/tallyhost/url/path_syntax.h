#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "absl/strings/ascii.h"

namespace url {

// URLs take either slash as a separator, as Windows paths do.
inline constexpr std::string_view kSeparators = "/\\";

constexpr bool StartsWithSeparator(std::string_view text) {
  return text.starts_with('/') || text.starts_with('\\');
}

// The position of the first byte from `from` on that is no separator, or the length of the text.
constexpr size_t SkipSeparators(std::string_view text, size_t from = 0) {
  return std::min(text.find_first_not_of(kSeparators, from), text.size());
}

// The position of the first separator from `from` on, or the length of the text.
constexpr size_t FindSeparator(std::string_view text, size_t from = 0) {
  return std::min(text.find_first_of(kSeparators, from), text.size());
}

// Whether the text begins like "C:" or "C|".
inline bool StartsWithDrive(std::string_view text) {
  return text.size() >= 2 && absl::ascii_isalpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

}  // namespace url
