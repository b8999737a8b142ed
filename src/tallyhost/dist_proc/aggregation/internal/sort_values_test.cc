/*
 * Compares SortValues with std::sort over sizes and spreads that reach its radix passes as well as
 * its fallbacks to comparison.
 */
#include "dist_proc/aggregation/internal/sort_values.h"

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace dist_proc::aggregation::internal {
namespace {

TEST(SortValues, AgreesWithTheStandardSortForEverySizeAndSpread) {
  std::mt19937_64 random(1);
  // 11 and 12 straddle the size where radix sorting starts, 256 and 257 what the scratch array
  // holds inline.
  for (const size_t size : {0, 1, 11, 12, 31, 100, 256, 257, 5000}) {
    for (int spread_bits = 0; spread_bits <= 64; ++spread_bits) {
      for (const int64_t start : {int64_t{-3}, std::numeric_limits<int64_t>::min()}) {
        std::vector<int64_t> values(size, start);
        // A shift by 64 is undefined, so a spread of 0 bits leaves all values equal.
        if (spread_bits > 0) {
          for (int64_t& value : values) value += random() >> (64 - spread_bits);
        }
        std::vector<int64_t> expected = values;
        std::sort(expected.begin(), expected.end());
        SortValues(absl::MakeSpan(values));
        ASSERT_EQ(values, expected) << size << " values over " << spread_bits << " bits";
      }
    }
  }
}

}  // namespace
}  // namespace dist_proc::aggregation::internal
