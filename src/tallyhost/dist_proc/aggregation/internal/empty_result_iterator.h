/*
 * Provides an iterator that is at its end from the start, so a loop over it runs zero times.
 */
#pragma once

#include <cstdint>

#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "dist_proc/aggregation/public/result_iterator.h"

namespace dist_proc::aggregation::internal {

// The iterator of an aggregator whose result is no list of values.
template <typename V, typename W = int32_t>
class EmptyResultIterator final : public WeightedAggregatorResultIterator<V, W> {
 public:
  bool Next() override { return false; }
  bool Done() const override { return true; }

  const V& value() const override { return value_; }
  const AggregatorValueStatsProto& value_stats() const override {
    return AggregatorValueStatsProto::default_instance();
  }
  const W& weight() const override { return weight_; }

 private:
  // Value-initialized, so that the accessors can return a valid reference although there is no
  // current element; for numbers it refers to zero.
  V value_{};
  W weight_{};
};

}  // namespace dist_proc::aggregation::internal
