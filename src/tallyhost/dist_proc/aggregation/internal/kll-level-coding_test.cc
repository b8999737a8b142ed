/*
 * Pins the bytes of each form, then checks round trips at the limits and the refusal of malformed
 * input. Input is written as hex, so each case can be traced by hand. The run tests share one
 * small limit, which lets short levels reach it.
 */
#include "dist_proc/aggregation/internal/kll-level-coding.h"

#include <limits>
#include <string_view>

#include "absl/strings/escaping.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation::internal {
namespace {

using ::testing::IsEmpty;
using Values = std::vector<int64_t>;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kRunLimit = 12;

std::string Bytes(std::string_view hex) {
  std::string bytes;
  EXPECT_TRUE(absl::HexStringToBytes(hex, &bytes));
  return bytes;
}

TEST(LevelCoding, WritesTheKnownBytes) {
  // As an unsigned 64-bit number -1 has all bits set: nine bytes of seven bits and a tenth with
  // the last one.
  EXPECT_EQ(EncodePacked({-1, 0, 0, 5}), Bytes("FFFFFFFFFFFFFFFFFF01000005"));
  EXPECT_EQ(EncodeDiff({-1, 0, 0, 5}), Bytes("FFFFFFFFFFFFFFFFFF01010005"));
  EXPECT_EQ(EncodeRunLength({3, 3, 3, 4, 4, 4, 9}), Bytes("030002091403"));
  // The second 5 is a run of one like the first, with step 0, so its unit is just the tag 2.
  EXPECT_EQ(EncodeRunLength({5, 5}), Bytes("0502"));
  EXPECT_THAT(EncodeNonPackable({1, 300}).values(), testing::ElementsAre("\x01", "\xAC\x02"));
}

TEST(LevelCoding, ReadsBackExtremeValues) {
  const Values level = {kMin, kMin, -1, 0, 127, 128, kMax};
  // The old content shows that decoding replaces the values and does not append.
  Values decoded = {99};
  EXPECT_TRUE(DecodePacked(EncodePacked(level), decoded));
  EXPECT_EQ(decoded, level);
  EXPECT_TRUE(DecodeDiff(EncodeDiff(level), decoded));
  EXPECT_EQ(decoded, level);
  EXPECT_TRUE(DecodeNonPackable(EncodeNonPackable(level), decoded));
  EXPECT_EQ(decoded, level);
  EXPECT_EQ(CountVarints(EncodePacked(level)), std::ssize(level));
}

TEST(LevelCoding, ReadsBackRuns) {
  // The third level has the largest step that fits beside the tag, 2^62 - 1. The fourth has the
  // longest run allowed, as its first value is written apart.
  const Values kLevels[] = {
      {3, 3, 3, 4, 4, 4, 9},
      {-9, -2, -2, -2, -2, -1, -1, 7, 7},
      {kMin, kMin, kMin, kMin + (int64_t{1} << 62) - 1, kMin + (int64_t{1} << 62) - 1},
      Values(1 + kRunLimit, kMax),
  };
  for (const Values& level : kLevels) {
    ASSERT_TRUE(SuitRunLength(level, kRunLimit));
    const std::string bytes = EncodeRunLength(level);
    Values decoded;
    EXPECT_EQ(DecodeRunLength(bytes, kRunLimit, decoded), absl::OkStatus());
    EXPECT_EQ(decoded, level);
    EXPECT_EQ(CountRunLength(bytes, kRunLimit), std::ssize(level));
  }
}

TEST(LevelCoding, RunsDoNotSuitFewRepeatsHugeStepsOrUnreadableLengths) {
  // In order: two levels that are too short, two whose repeats are only half the size rounded
  // down, a step of 2^62, and a run of 13 after the first value.
  const Values kLevels[] = {
      {}, {1}, {1, 1}, {1, 2, 2, 5, 5}, {0, 0, 0, 0, int64_t{1} << 62}, Values(2 + kRunLimit, 7),
  };
  for (const Values& level : kLevels) {
    EXPECT_FALSE(SuitRunLength(level, kRunLimit)) << level.size();
  }
}

TEST(LevelCoding, RefusesMalformedValues) {
  Values decoded;
  // Both start with a valid 5, which must not remain. The first then breaks off; the second has a
  // tenth byte of 02, which goes beyond 64 bits.
  for (const char* hex : {"0580", "05FFFFFFFFFFFFFFFFFF02"}) {
    EXPECT_FALSE(DecodePacked(Bytes(hex), decoded)) << hex;
    EXPECT_THAT(decoded, IsEmpty());
    EXPECT_FALSE(DecodeDiff(Bytes(hex), decoded)) << hex;
  }
  // The difference -1 is a valid varint, but it leads from 5 down to 4.
  EXPECT_FALSE(DecodeDiff(Bytes("05FFFFFFFFFFFFFFFFFF01"), decoded)) << "descending";
  for (const char* hex : {"", "80", "0505"}) {
    NonPackableValues encoded = EncodeNonPackable({1});
    encoded.add_values(Bytes(hex));
    EXPECT_FALSE(DecodeNonPackable(encoded, decoded)) << hex;
    EXPECT_THAT(decoded, IsEmpty());
  }
}

// In 05 02 05 the unit 02 repeats the length 1, and the next 05 changes it by -1 to 0. In 05 00 18
// the change is 24 / 2 = 12, so the length is 13, one over the limit. The last case starts at the
// largest int64, and 06 is a step of one that wraps to the smallest.
TEST(LevelCoding, RefusesMalformedRuns) {
  constexpr struct {
    const char* hex;
    const char* message;
  } kCases[] = {
      {"80", "invalid varint64"},
      {"0580", "invalid varint64"},
      {"0508", "invalid varint32"},
      {"0508FFFFFFFF1F", "invalid varint32"},
      {"0303", "unrecognized code unit with tag=3 at position 1"},
      {"058180808040", "value 4294967296 is out of bounds (position=1);  tag=1"},
      {"050205", "invalid length=0 at position=2"},
      {"050005", "invalid length=-2 at position=1"},
      {"050018", "invalid length=13 at position=1"},
      {"0500FEFFFFFF0F", "invalid length=2147483648 at position=1"},
      {"FFFFFFFFFFFFFFFF7F06", "elements not sorted starting from position=9"},
  };
  for (const auto& [hex, message] : kCases) {
    Values decoded;
    EXPECT_EQ(DecodeRunLength(Bytes(hex), kRunLimit, decoded), absl::InvalidArgumentError(message));
  }
}

}  // namespace
}  // namespace dist_proc::aggregation::internal
