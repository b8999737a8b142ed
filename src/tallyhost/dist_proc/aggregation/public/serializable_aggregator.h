#pragma once

#include <cstdint>

#include "absl/status/status.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"

namespace dist_proc::aggregation {

// A summary of a stream of values that can be written into a state message, shipped, and merged
// again elsewhere. No aggregator is thread-safe.
//
// An operation with a bool result has a twin that returns a status. Unless the aggregator has
// something better to say, that is INTERNAL wherever the first returns false.
class SerializableAggregator {
 public:
  virtual ~SerializableAggregator() = default;

  // Forgets every value.
  virtual void Reset() = 0;

  // Adds the values that `state` summarizes.
  virtual bool MergeFromProto(const AggregatorStateProto& state) = 0;
  virtual absl::Status MergeFromProtoWithStatus(const AggregatorStateProto& state);

  // Replaces the contents of `state`. Fails if it is null.
  virtual bool SerializeToProto(AggregatorStateProto* state) const = 0;
  virtual absl::Status SerializeToProtoWithStatus(AggregatorStateProto* state) const;

  // In bytes, including the object itself.
  virtual int64_t MemoryUsage() const = 0;
};

}  // namespace dist_proc::aggregation
