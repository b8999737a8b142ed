#pragma once

#include "dist_proc/aggregation/proto/aggregator.pb.h"

namespace dist_proc::aggregation {

// Walks over the values that make up an aggregator's result.
template <typename V>
class AggregatorResultIterator {
 public:
  virtual ~AggregatorResultIterator() = default;

  // Moves on, and returns whether there is a value there.
  virtual bool Next() = 0;
  virtual bool Done() const = 0;

  virtual const V& value() const = 0;
  virtual const AggregatorValueStatsProto& value_stats() const = 0;
};

template <typename V, typename W>
class WeightedAggregatorResultIterator : public AggregatorResultIterator<V> {
 public:
  virtual const W& weight() const = 0;
};

}  // namespace dist_proc::aggregation
