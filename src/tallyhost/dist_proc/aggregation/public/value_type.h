#pragma once

#include <cstdint>
#include <string>

#include "dist_proc/aggregation/proto/aggregator.pb.h"

namespace dist_proc::aggregation {

// A value type is identified by a number of DefaultOpsType::Id or CustomValueType::Id, or by 0 if
// it is unknown.

// Returns a name for error texts, whatever `id` is.
std::string ValueTypeName(int32_t id);

// Leaves the field absent for an unknown type.
void SetValueTypeInState(int32_t id, AggregatorStateProto& state);

}  // namespace dist_proc::aggregation
