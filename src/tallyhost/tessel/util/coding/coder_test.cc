/*
 * Tests the encoder with storage of its own and with a fixed buffer.
 */
#include "tessel/util/coding/coder.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(Encoder, KeepsWhatItWroteWhileItGrows) {
  Encoder encoder;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    // 300 is 2 * 128 + 44, so its bytes are 44 with the high bit set, 0xAC, and 2.
    encoder.PutVarint32(300);
    encoder.PutBytes(std::string(i, 'x'));
    expected += "\xAC\x02" + std::string(i, 'x');
  }
  EXPECT_EQ(encoder.bytes(), expected);
}

TEST(Encoder, FillsTheCallersBufferButNeverOverrunsIt) {
  char buffer[2];
  Encoder encoder(buffer, sizeof(buffer));
  // Fills both bytes exactly, which is allowed.
  encoder.PutVarint64(300);
  EXPECT_EQ(std::string(buffer, 2), "\xAC\x02");
  EXPECT_DEATH(encoder.PutByte(0), "No room");
}

}  // namespace
