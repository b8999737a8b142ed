/*
 * Pins the text for each way an id can be resolved, including numbers that neither enum knows, and
 * the clearing of the state's field.
 */
#include "dist_proc/aggregation/public/value_type.h"

#include "gtest/gtest.h"

namespace dist_proc::aggregation {
namespace {

TEST(ValueType, EveryIdHasAName) {
  EXPECT_EQ(ValueTypeName(0), "UNKNOWN");
  EXPECT_EQ(ValueTypeName(4), "DefaultOpsType::INT64");
  EXPECT_EQ(ValueTypeName(188553293), "CustomValueType::QUARROWSQL_NUMERIC");
  EXPECT_EQ(ValueTypeName(13), "<unnamed custom value type 13>");
  EXPECT_EQ(ValueTypeName(-1), "<unnamed custom value type -1>");
}

TEST(ValueType, AnUnknownTypeIsLeftOutOfTheState) {
  AggregatorStateProto state;
  SetValueTypeInState(4, state);
  EXPECT_EQ(state.value_type(), 4);
  // The field holds 4 by now, so this shows that 0 removes an earlier value.
  SetValueTypeInState(0, state);
  EXPECT_FALSE(state.has_value_type());
}

}  // namespace
}  // namespace dist_proc::aggregation
