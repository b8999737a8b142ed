/*
 * Encodes and parses varints, with one 64-bit encoder and one parser template serving both widths.
 */
#include "tessel/util/coding/varint.h"

#include <limits>

namespace {

constexpr uint8_t kMore = 0x80;
constexpr uint8_t kGroup = 0x7F;

template <typename T>
const char* Parse(const char* source, const char* limit, T* value) {
  T result = 0;
  // Allows five bytes for 32 bits and ten for 64.
  for (int shift = 0; shift < std::numeric_limits<T>::digits && source < limit; shift += 7) {
    const auto byte = static_cast<uint8_t>(*source++);
    const T group = byte & kGroup;
    // Refuses bits that the shift would push out. In the fifth byte of a 32-bit value the shift is
    // 28, so the group may be at most 15.
    if (group > std::numeric_limits<T>::max() >> shift) return nullptr;
    result |= group << shift;
    if ((byte & kMore) == 0) {
      *value = result;
      return source;
    }
  }
  return nullptr;
}

}  // namespace

char* Varint::Encode32(char* destination, uint32_t value) { return Encode64(destination, value); }

char* Varint::Encode64(char* destination, uint64_t value) {
  // The cast keeps the low eight bits: seven of the value and the marker.
  for (; value > kGroup; value >>= 7) *destination++ = static_cast<char>(value | kMore);
  *destination++ = static_cast<char>(value);
  return destination;
}

const char* Varint::Parse32WithLimit(const char* source, const char* limit, uint32_t* value) {
  return Parse(source, limit, value);
}

const char* Varint::Parse64WithLimit(const char* source, const char* limit, uint64_t* value) {
  return Parse(source, limit, value);
}
