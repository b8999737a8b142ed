/*
 * Turns value type ids into text for messages and into the state's value_type field, treating the
 * unknown id as a case of its own in both.
 */
#include "dist_proc/aggregation/public/value_type.h"

#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/proto/custom-value-type.pb.h"

namespace dist_proc::aggregation {

std::string ValueTypeName(int32_t id) {
  // Tested before the enum lookup, which would put the DefaultOpsType:: prefix before the name.
  if (id == DefaultOpsType::UNKNOWN) return "UNKNOWN";
  if (DefaultOpsType::Id_IsValid(id)) {
    return absl::StrCat("DefaultOpsType::", DefaultOpsType::Id_Name(id));
  }
  if (CustomValueType::Id_IsValid(id)) {
    return absl::StrCat("CustomValueType::", CustomValueType::Id_Name(id));
  }
  return absl::StrCat("<unnamed custom value type ", id, ">");
}

void SetValueTypeInState(int32_t id, AggregatorStateProto& state) {
  if (id == DefaultOpsType::UNKNOWN) {
    state.clear_value_type();
  } else {
    state.set_value_type(id);
  }
}

}  // namespace dist_proc::aggregation
