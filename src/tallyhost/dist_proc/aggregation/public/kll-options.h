#pragma once

#include <cstdint>
#include <optional>

#include "absl/random/bit_gen_ref.h"
#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"

namespace dist_proc::aggregation {

// How a serialized sketch holds the sorted values of a level. Any other number gives one byte
// string for each value. A merge keeps the higher of two encodings.
inline constexpr int32_t kKllEncodingPacked = 1;     // Varints, back to back.
inline constexpr int32_t kKllEncodingDiff = 2;       // Varints of the differences.
inline constexpr int32_t kKllEncodingRunLength = 3;  // Runs where they pay, else differences.

struct KLLQuantileOptions {
  // Ranks are exact to 1 / inv_eps, except with a probability of 1 / inv_delta.
  int64_t inv_eps = 1000;
  int64_t inv_delta = 100000;
  // The capacity of the top level. 0 derives it from the two numbers above.
  int32_t k = 0;
  bool k_from_inv_eps_only = false;
  // Must outlive the sketch. The same outputs give the same sketch. Without a generator the sketch
  // seeds one of its own.
  std::optional<absl::BitGenRef> bit_gen = std::nullopt;
  int32_t encoding = kKllEncodingPacked;
};

// All of these fail with INVALID_ARGUMENT.

absl::Status ValidateK(int32_t k);
absl::Status ValidateInvEps(int64_t inv_eps);
absl::Status ValidateInvDelta(int64_t inv_delta);

// Returns the k that `options` ask for. Checks only the options that it uses.
absl::StatusOr<int32_t> ComputeK(const KLLQuantileOptions& options);

// Returns, unchecked, the options for a sketch like the one that wrote `state`. Fails if that was
// another kind of aggregator.
absl::StatusOr<KLLQuantileOptions> OptionsFromState(const AggregatorStateProto& state);

}  // namespace dist_proc::aggregation
