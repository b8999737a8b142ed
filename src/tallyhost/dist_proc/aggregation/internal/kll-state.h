#pragma once

#include <cstdint>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "dist_proc/aggregation/internal/kll-quantile.h"
#include "dist_proc/aggregation/internal/kll-sampler.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"

namespace dist_proc::aggregation::internal {

// The most values that a state may hold. A few bytes of runs could otherwise ask for gigabytes.
inline constexpr int64_t kMaxValuesInState = 1 << 24;

// The contents of a serialized sketch.
struct KllState {
  int64_t inv_eps = 0;
  int32_t k = 0;
  // They enclose every value held, whatever the message claims.
  int64_t min = 0;
  int64_t max = 0;
  Levels levels;
  KLLSamplerState sampler;
};

// Reads and checks a state that may come from anywhere. Fails with INVALID_ARGUMENT, also for
// values that weigh more than twice the count or less than half of it. A state whose count is 0 is
// refused if it holds anything, and is otherwise not read any further and gives a default KllState.
absl::StatusOr<KllState> ParseKllState(const AggregatorStateProto& state);

absl::Status ValidateSampler(int64_t log_capacity, int64_t weight);

// Appends a compactor for each level, even an empty one, with its values in ascending order. Runs
// are written only where ParseKllState reads them back with the k already in `sketch`.
void WriteLevels(const Levels& levels, int32_t encoding, KllQuantilesStateProto& sketch);

// Leaves the field absent if there is no sampler.
void WriteSampler(const KLLSamplerState& sampler, KllQuantilesStateProto& sketch);

}  // namespace dist_proc::aggregation::internal
