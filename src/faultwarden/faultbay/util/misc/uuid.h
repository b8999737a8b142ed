#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace faultbay {

// An RFC 4122 identifier, all zero until it is initialized. Files store these bytes as they lie.
struct UUID {
  // Makes this a random (version 4) identifier. Always succeeds.
  bool InitializeWithNew();

  // Reads the text form, in either case. Leaves the value alone on failure.
  bool InitializeFromString(std::wstring_view text);

  // The 36 characters of the text form, in lower case.
  std::string ToString() const;
  std::wstring ToWString() const;

  bool operator==(const UUID&) const = default;

  uint32_t data_1 = 0;
  uint16_t data_2 = 0;
  uint16_t data_3 = 0;
  uint8_t data_4[2] = {};
  uint8_t data_5[6] = {};
};

static_assert(sizeof(UUID) == 16);

}  // namespace faultbay
