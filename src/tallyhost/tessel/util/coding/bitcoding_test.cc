/*
 * Checks gamma codes against hand-written table entries, in a round trip and on broken input.
 */
#include "tessel/util/coding/bitcoding.h"

#include <string_view>

#include "gtest/gtest.h"

namespace {

using namespace std::string_view_literals;

TEST(Gamma, TableHoldsLengthAndCode) {
  EXPECT_EQ(GammaTable()[0], 0u);
  EXPECT_EQ(GammaTable()[1], 1u << 24 | 0b0);
  EXPECT_EQ(GammaTable()[2], 3u << 24 | 0b001);
  // The first bit written is the lowest: for 3 these are a one, the zero and the low bit 1.
  EXPECT_EQ(GammaTable()[3], 3u << 24 | 0b101);
  EXPECT_EQ(GammaTable()[255], 15u << 24 | 0b1111111'0'1111111);
}

TEST(Gamma, RoundTripsNumbersOfUpTo32Bits) {
  constexpr uint32_t kValues[] = {UINT32_MAX, 1, 1u << 31, 256, 0x12345678, 2};
  Encoder encoder;
  BitEncoder bits(&encoder);
  for (const uint32_t value : kValues) bits.PutGamma(value);
  bits.Flush();

  BitDecoder decoder(encoder.bytes());
  for (const uint32_t value : kValues) {
    uint32_t decoded = 0;
    EXPECT_TRUE(decoder.GetGamma(&decoded));
    EXPECT_EQ(decoded, value);
  }
}

TEST(Gamma, RefusesCutOffAndOversizedCodes) {
  // 0x0F promises four low bits, but three are left. The last input is long enough and fails for
  // its 32 ones.
  for (const std::string_view bytes : {""sv, "\xFF"sv, "\x0F"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\0"sv}) {
    uint32_t value;
    EXPECT_FALSE(BitDecoder(bytes).GetGamma(&value)) << bytes.size();
  }
}

}  // namespace
