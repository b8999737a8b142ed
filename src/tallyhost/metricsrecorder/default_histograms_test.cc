/*
 * Compares the built-in bounds with literal lists, so a change in the spacing formula or its
 * rounding shows up here. A second test then fills every bucket at its edges to check that lookup
 * agrees with the bounds.
 */
#include "metricsrecorder/default_histograms.h"

#include <limits>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::testing::ElementsAreArray;
using Bounds = std::vector<int64_t>;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Includes `last` when the steps land on it.
Bounds Range(int64_t first, int64_t last, int64_t step) {
  Bounds bounds;
  for (int64_t bound = first; bound <= last; bound += step) bounds.push_back(bound);
  return bounds;
}

void ExpectBounds(int64_t code, std::initializer_list<Bounds> stretches) {
  Bounds expected;
  for (const Bounds& stretch : stretches) {
    expected.insert(expected.end(), stretch.begin(), stretch.end());
  }
  EXPECT_THAT(DefaultHistograms().at(code).bounds(), ElementsAreArray(expected)) << code;
}

TEST(DefaultHistograms, HaveTheBoundsThatTheCollectorKnows) {
  EXPECT_EQ(DefaultHistograms().size(), 4u);
  // Codes are written as numbers, so the test also pins the values behind the enum names.
  ExpectBounds(10001, {Range(0, 100, 2), {kMax}});
  for (const int64_t code : {10005, 10006}) {
    // The minimum step of 1000 holds up to 16000; from there the logarithmic steps are wider,
    // starting with 1057.
    ExpectBounds(code, {Range(0, 16000, 1000),
                        {17057, 18183, 19384, 20664, 22028, 23483, 25034, 26687, 28449},
                        {30328, 32331, 34466, 36742, 39168, 41754, 44511, 47450, 50583},
                        {53923, 57484, 61280, 65326, 69640, 74238, 79140, 84366, 89937},
                        {95875, 102206, 108955, 116149, 123818, 131994, 140709, 150000, kMax}});
  }
  ExpectBounds(
      10008, {Range(0, 34, 1), Range(36, 50, 2), Range(54, 150, 4), Range(200, 1000, 50), {2000}});
}

TEST(DefaultHistograms, EveryBucketHoldsItsOwnEdges) {
  // Copies each entry, so the counts of the shared definitions stay at 0.
  for (auto [code, histogram] : DefaultHistograms()) {
    for (const BucketHistogram::Bucket& bucket : histogram.buckets()) {
      histogram.Add(bucket.lower);
      // The upper bound is exclusive. In a bucket of width 1, such as 0 to 1, both edges are the
      // same value, which is counted twice.
      histogram.Add(bucket.upper - 1);
    }
    for (const BucketHistogram::Bucket& bucket : histogram.buckets()) {
      EXPECT_EQ(bucket.count, 2) << code << " from " << bucket.lower;
    }
  }
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
