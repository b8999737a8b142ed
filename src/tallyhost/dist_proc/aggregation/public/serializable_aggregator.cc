/*
 * Builds the status-returning twins on the virtual bool operations: each makes one call and turns
 * false into a fixed INTERNAL error, so a subclass that overrides just the bool forms gets both.
 */
#include "dist_proc/aggregation/public/serializable_aggregator.h"

#include "tessel/util/status/status.h"

namespace dist_proc::aggregation {

absl::Status SerializableAggregator::MergeFromProtoWithStatus(const AggregatorStateProto& state) {
  if (MergeFromProto(state)) return absl::OkStatus();
  return util::InternalError("MergeFromProto returned false; see ERROR log");
}

absl::Status SerializableAggregator::SerializeToProtoWithStatus(AggregatorStateProto* state) const {
  if (SerializeToProto(state)) return absl::OkStatus();
  return util::InternalError("SerializeToProto returned false; see ERROR log");
}

}  // namespace dist_proc::aggregation
