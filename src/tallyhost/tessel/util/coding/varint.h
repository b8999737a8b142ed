#pragma once

#include <cstdint>

// Unsigned integers as little-endian groups of seven bits, one group in each byte, with the high
// bit set on every byte but the last.
class Varint {
 public:
  static constexpr int kMax32 = 5;
  static constexpr int kMax64 = 10;

  // `destination` has room for kMax32 or kMax64 bytes. Both return the end of what they wrote.
  static char* Encode32(char* destination, uint32_t value);
  static char* Encode64(char* destination, uint64_t value);

  // Both return the end of the varint at `source` and store its value. They return null and leave
  // `value` alone if it is cut off by `limit` or does not fit the type. Neither reads at `limit` or
  // beyond.
  static const char* Parse32WithLimit(const char* source, const char* limit, uint32_t* value);
  static const char* Parse64WithLimit(const char* source, const char* limit, uint64_t* value);
};
