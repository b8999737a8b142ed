#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "absl/log/check.h"
#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"
#include "google/protobuf/text_format.h"

// Helpers for tests that deal in serialized sketches.

namespace dist_proc::aggregation::internal {

// Returns a state with k 4096, inv_eps 1000 and both extremes 5, into whose sketch the text-format
// `fields` have been merged.
inline AggregatorStateProto MakeKllState(int64_t num_values, std::string_view fields) {
  AggregatorStateProto state;
  state.set_type(KLL_QUANTILES);
  state.set_num_values(num_values);
  state.set_value_type(DefaultOpsType::INT64);
  CHECK(google::protobuf::TextFormat::MergeFromString(
      absl::StrCat(R"(k: 4096 inv_eps: 1000 min: "\5" max: "\5" )", fields),
      state.MutableExtension(kll_quantiles_state)));
  return state;
}

// Returns the fields for `count` empty levels.
inline std::string EmptyLevels(int count) {
  std::string fields;
  for (int i = 0; i < count; ++i) fields += R"(compactors { packed_values: "" } )";
  return fields;
}

// The field for a level that holds the value 5 once.
inline constexpr char kLevelOfOneValue[] = R"(compactors { packed_values: "\5" } )";

}  // namespace dist_proc::aggregation::internal
