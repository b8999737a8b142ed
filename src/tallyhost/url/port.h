#pragma once

#include <cstdint>
#include <string_view>

namespace url {

inline constexpr int32_t kNoPort = -1;
inline constexpr int32_t kInvalidPort = -2;

// Reads a decimal port from 0 to 65535, with any number of leading zeros. Returns kNoPort for empty
// text and kInvalidPort for everything else.
int32_t ReadPortNumber(std::string_view text);

}  // namespace url
