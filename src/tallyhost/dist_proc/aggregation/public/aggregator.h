#pragma once

#include <memory>

#include "absl/status/status.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "dist_proc/aggregation/public/result_iterator.h"
#include "dist_proc/aggregation/public/serializable_aggregator.h"
#include "tessel/util/status/status.h"

namespace dist_proc::aggregation {

// An aggregator of values of type V with a result of type R. `Self` is the concrete class.
template <typename V, typename R, typename Self>
class Aggregator : public SerializableAggregator {
 public:
  // Returns false if the value is refused.
  virtual bool Add(const V& value) = 0;

  // Adds the values that `other` summarizes.
  virtual bool MergeFromAggregator(const Self& other) = 0;
  virtual absl::Status MergeFromAggregatorWithStatus(const Self& other) {
    if (MergeFromAggregator(other)) return absl::OkStatus();
    return util::InternalError("MergeFromAggregator returned false; see ERROR log");
  }

  virtual AggregatorStatsProto GetStats() = 0;
  virtual std::unique_ptr<AggregatorResultIterator<V>> NewResultIterator() = 0;

  // The reference lasts until the next call on the aggregator.
  virtual const R& Result() = 0;
};

// An aggregator whose values may carry a weight of type W.
template <typename V, typename W, typename R, typename Self>
class WeightedAggregator : public Aggregator<V, R, Self> {
 public:
  // Counts as adding `value` `weight` times.
  virtual bool AddWithWeight(const V& value, W weight) = 0;
};

}  // namespace dist_proc::aggregation
