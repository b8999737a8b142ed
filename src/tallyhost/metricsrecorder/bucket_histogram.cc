/*
 * Turns bounds into an immutable layout that maps a value to a bucket index, and counts by that
 * index. Copies of a histogram share the layout through its pointer, so copying one duplicates
 * just the counts. Small values find their bucket in a table that the constructor fills with the
 * same search that serves larger ones.
 */
#include "metricsrecorder/bucket_histogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "absl/algorithm/container.h"
#include "absl/log/check.h"

namespace lumen::games::metricsrecorder {
namespace {

// For 4 buckets, a step of 10 and bounds from 0 to 10000, the first bound becomes 10 and 3 buckets
// remain. The loop adds 100 and 1000, and the end adds 10000 and the largest int64_t.
std::vector<int64_t> LogarithmicBounds(int32_t bucket_count, int32_t minimum_step,
                                       int64_t first_bound, int64_t maximum) {
  if (first_bound == 0) {
    first_bound = minimum_step;
    --bucket_count;
  }
  std::vector<int64_t> bounds = {0, first_bound};
  for (; bucket_count >= 2; --bucket_count) {
    const double log_bound = std::log(bounds.back());
    // Spreads what is left up to `maximum` over the buckets that are left, so widening one to
    // `minimum_step` narrows the ratio of the later ones.
    const int64_t next =
        std::llround(std::exp(log_bound + (std::log(maximum) - log_bound) / bucket_count));
    bounds.push_back(std::max(next, bounds.back() + minimum_step));
  }
  bounds.push_back(maximum);
  bounds.push_back(std::numeric_limits<int64_t>::max());
  return bounds;
}

}  // namespace

// The bounds, and the way from a value to its bucket.
class BucketHistogram::Layout {
 public:
  explicit Layout(std::vector<int64_t> bounds) : bounds_(std::move(bounds)) {
    CHECK_GE(bounds_.size(), 2u);
    // Also catches minimum steps that carried the logarithmic bounds past `maximum`.
    CHECK(absl::c_is_sorted(bounds_));
    for (int64_t value = 0; value < kTableSize; ++value) table_[value] = Search(value);
  }

  const std::vector<int64_t>& bounds() const { return bounds_; }
  size_t bucket_count() const { return bounds_.size() - 1; }

  // `value` is not negative.
  size_t BucketOf(int64_t value) const {
    // A negative value would index before the table; Add turns those away.
    return value < kTableSize ? table_[value] : Search(value);
  }

 private:
  // Covers frame times and CPU usage, which hosts record most often.
  static constexpr int64_t kTableSize = 2048;

  // A binary search without branches: with scattered values every other one would be mispredicted.
  size_t Search(int64_t value) const {
    if (value < bounds_.front()) return bucket_count() - 1;
    size_t first = 0;
    // The bucket is always among the `size` buckets from `first`. For 20 in {10, 20, 5000, 6000},
    // `first` moves to 1 at size 3 and stays there at size 2. The last upper bound is never
    // compared, so values beyond it end in the last bucket.
    for (size_t size = bucket_count(); size > 1; size -= size / 2) {
      const size_t middle = first + size / 2;
      first = bounds_[middle] <= value ? middle : first;
    }
    return first;
  }

  const std::vector<int64_t> bounds_;
  uint32_t table_[kTableSize];
};

BucketHistogram::BucketHistogram(std::vector<int64_t> bounds)
    : layout_(std::make_shared<Layout>(std::move(bounds))), counts_(layout_->bucket_count()) {}

BucketHistogram::BucketHistogram(int32_t bucket_count, int32_t minimum_step, int64_t first_bound,
                                 int64_t maximum)
    : BucketHistogram(LogarithmicBounds(bucket_count, minimum_step, first_bound, maximum)) {}

bool BucketHistogram::Add(int64_t value) {
  if (value < 0 || layout_ == nullptr) return false;
  empty_ = false;
  ++counts_[layout_->BucketOf(value)];
  return true;
}

absl::Span<const int64_t> BucketHistogram::bounds() const {
  if (layout_ == nullptr) return {};
  return layout_->bounds();
}

std::vector<BucketHistogram::Bucket> BucketHistogram::buckets() const {
  std::vector<Bucket> result;
  result.reserve(counts_.size());
  for (size_t i = 0; i < counts_.size(); ++i) {
    result.push_back({.lower = bounds()[i], .upper = bounds()[i + 1], .count = counts_[i]});
  }
  return result;
}

}  // namespace lumen::games::metricsrecorder
