#include "mini_vitreon/base/random.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace base {
namespace {

TEST(RandomIntInRange, ReachesBothEndsAndNothingBeyond) {
  std::set<int> small;
  std::set<bool> signs;
  for (int i = 0; i < 500; ++i) {
    small.insert(RandomIntInRange(-2, 2));
    signs.insert(RandomIntInRange(INT_MIN, INT_MAX) < 0);
  }
  EXPECT_THAT(small, testing::ElementsAre(-2, -1, 0, 1, 2));
  EXPECT_EQ(signs.size(), 2u);
  EXPECT_EQ(RandomIntInRange(INT_MAX, INT_MAX), INT_MAX);
}

}  // namespace
}  // namespace base
