#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"

namespace lumen::games::metricsrecorder {

// Counts values into fixed buckets. Copies share the bounds and have their own counts. Not
// thread-safe.
class BucketHistogram {
 public:
  // Holds the values v with lower <= v < upper.
  struct Bucket {
    int64_t lower;
    int64_t upper;
    int64_t count;

    bool operator==(const Bucket&) const = default;
  };

  // Has no buckets, and so counts nothing.
  BucketHistogram() = default;

  // Has a bucket between each two neighbours of `bounds`, which must be two or more and ascend.
  explicit BucketHistogram(std::vector<int64_t> bounds);

  // Has `bucket_count` buckets from `first_bound` to `maximum`, spaced logarithmically but at least
  // `minimum_step` wide, and one more on either side for the remaining values from 0 up.
  BucketHistogram(int32_t bucket_count, int32_t minimum_step, int64_t first_bound, int64_t maximum);

  // Counts `value` in its bucket, or in the last one if none holds it. Returns false and counts
  // nothing if it is negative or there are no buckets. Does not allocate.
  bool Add(int64_t value);

  // Whether nothing has been counted yet.
  bool empty() const { return empty_; }

  absl::Span<const int64_t> bounds() const;
  // Every bucket in ascending order, also those with a count of 0.
  std::vector<Bucket> buckets() const;

 private:
  class Layout;

  std::shared_ptr<const Layout> layout_;
  std::vector<int64_t> counts_;
  bool empty_ = true;
};

// An empty histogram for each event code that can be counted.
using HistogramDefinitions = absl::flat_hash_map<int64_t, BucketHistogram>;

}  // namespace lumen::games::metricsrecorder
