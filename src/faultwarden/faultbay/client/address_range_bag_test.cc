/*
 * Checks how the bag fills up, refuses a range and reuses a freed entry.
 */
#include "faultbay/client/address_range_bag.h"

#include "gtest/gtest.h"

namespace faultbay {
namespace {

TEST(AddressRangeBag, KeepsDuplicatesAndReusesFreedEntries) {
  TSimpleAddressRangeBag bag;
  EXPECT_TRUE(bag.Insert({0, 0}));
  // All 64 entries are still free here, because the {0, 0} above used none.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(bag.Insert({0x1000, 16}));
  EXPECT_FALSE(bag.Insert({0x2000, 16}));

  EXPECT_FALSE(bag.Remove({0x1000, 15}));
  EXPECT_TRUE(bag.Remove({0x1000, 16}));
  EXPECT_TRUE(bag.Insert({0x2000, 16}));
  EXPECT_EQ(bag.entries[0], (CheckedRange{0x2000, 16}));
  EXPECT_EQ(bag.entries[1], (CheckedRange{0x1000, 16}));
}

}  // namespace
}  // namespace faultbay
