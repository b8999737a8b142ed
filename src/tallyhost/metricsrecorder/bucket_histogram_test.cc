/*
 * Pins down where values land at the edges of buckets, what is refused, and how logarithmic bounds
 * are computed.
 */
#include "metricsrecorder/bucket_histogram.h"

#include <limits>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::testing::ElementsAre;
using Bucket = BucketHistogram::Bucket;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(BucketHistogram, TheLastBucketTakesWhatNoOtherHolds) {
  BucketHistogram histogram(std::vector<int64_t>{10, 20, 5000, 6000});
  // 2047 and 2048 lie on either side of the lookup table's end. 9 is below the first bound and
  // 6000 is the exclusive last one, so both join 5000 and kMax in the last bucket.
  for (const int64_t value : {10, 19, 20, 2047, 2048, 4999, 5000, 9, 6000}) {
    EXPECT_TRUE(histogram.Add(value));
  }
  EXPECT_TRUE(histogram.Add(kMax));
  EXPECT_FALSE(histogram.empty());
  EXPECT_THAT(histogram.buckets(),
              ElementsAre(Bucket{10, 20, 2}, Bucket{20, 5000, 4}, Bucket{5000, 6000, 4}));
}

TEST(BucketHistogram, CountsNothingNegativeAndNothingWithoutBuckets) {
  BucketHistogram histogram({0, 10});
  EXPECT_FALSE(histogram.Add(-1));
  EXPECT_TRUE(histogram.empty());
  EXPECT_THAT(histogram.buckets(), ElementsAre(Bucket{0, 10, 0}));

  BucketHistogram without_buckets;
  EXPECT_FALSE(without_buckets.Add(1));
  EXPECT_TRUE(without_buckets.empty());
  EXPECT_THAT(without_buckets.bounds(), ElementsAre());
}

TEST(BucketHistogram, AFirstBoundOfZeroSpendsABucketOnTheMinimumStep) {
  // One of the four buckets covers 0 to 10; the other three each span a factor of 10.
  const BucketHistogram histogram(/*bucket_count=*/4, /*minimum_step=*/10, /*first_bound=*/0,
                                  /*maximum=*/10000);
  EXPECT_THAT(histogram.bounds(), ElementsAre(0, 10, 100, 1000, 10000, kMax));
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
