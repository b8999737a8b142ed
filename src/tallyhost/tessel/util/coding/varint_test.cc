/*
 * Tests varints against hex strings, encoding and parsing values at the edges of the byte lengths
 * and refusing input that is cut off or too large.
 */
#include "tessel/util/coding/varint.h"

#include <string>
#include <vector>

#include "absl/strings/escaping.h"
#include "gtest/gtest.h"

namespace {

// Without a terminator, so that the address sanitizer sees a read past the end.
std::vector<char> FromHex(const char* hex) {
  std::string bytes;
  EXPECT_TRUE(absl::HexStringToBytes(hex, &bytes));
  return {bytes.begin(), bytes.end()};
}

TEST(Varint, RoundTripsAndRefusesEveryCutOffForm) {
  constexpr struct {
    uint64_t value;
    const char* hex;
  } kCases[] = {
      {0, "00"},
      {127, "7F"},
      {128, "8001"},
      {16384, "808001"},
      {UINT32_MAX, "FFFFFFFF0F"},
      {INT64_MAX, "FFFFFFFFFFFFFFFF7F"},
      {1ULL << 63, "80808080808080808001"},
      {UINT64_MAX, "FFFFFFFFFFFFFFFFFF01"},
  };
  for (const auto& [value, hex] : kCases) {
    const std::vector<char> bytes = FromHex(hex);
    char buffer[Varint::kMax64];
    EXPECT_EQ(std::vector(buffer, Varint::Encode64(buffer, value)), bytes) << hex;

    const char* const end = bytes.data() + bytes.size();
    uint64_t parsed = 77;
    // Tries each proper prefix, from the empty one up to all but the last byte. The 77 must
    // survive these failures.
    for (const char* limit = bytes.data(); limit < end; ++limit) {
      EXPECT_EQ(Varint::Parse64WithLimit(bytes.data(), limit, &parsed), nullptr) << hex;
    }
    EXPECT_EQ(parsed, 77u);
    EXPECT_EQ(Varint::Parse64WithLimit(bytes.data(), end, &parsed), end) << hex;
    EXPECT_EQ(parsed, value);
  }
}

TEST(Varint, RefusesWhatDoesNotFit) {
  // In the first refused 32-bit case the fifth byte holds 16, one more than fits, while 64 bits
  // take it as 2^32. The next two are zeros padded to six and ten bytes: their value would fit,
  // but a 32-bit varint may not go past five bytes. Of the last two, one holds 2 in its tenth
  // byte, where 1 is the most, and the other has eleven bytes.
  constexpr struct {
    const char* hex;
    bool fits32;
    bool fits64;
  } kCases[] = {
      {"FFFFFFFF0F", true, true},
      {"8080808010", false, true},
      {"808080808000", false, true},
      {"80808080808080808000", false, true},
      {"FFFFFFFFFFFFFFFFFF02", false, false},
      {"8080808080808080808000", false, false},
  };
  for (const auto& [hex, fits32, fits64] : kCases) {
    const std::vector<char> bytes = FromHex(hex);
    const char* const end = bytes.data() + bytes.size();
    // Left unset, as a refused parse stores nothing and the test looks only at the returned
    // pointers.
    uint32_t narrow;
    uint64_t wide;
    EXPECT_EQ(Varint::Parse32WithLimit(bytes.data(), end, &narrow) != nullptr, fits32) << hex;
    EXPECT_EQ(Varint::Parse64WithLimit(bytes.data(), end, &wide) != nullptr, fits64) << hex;
  }
}

}  // namespace
