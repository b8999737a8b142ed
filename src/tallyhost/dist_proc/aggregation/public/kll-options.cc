/*
 * Settles the capacity k of a sketch from its options, and reads options back from a serialized
 * state. An explicit k wins; otherwise k comes from one of two formulas, whose result must itself
 * lie in the range for k. The formulas rely on range-checked inputs, since that is what keeps
 * their conversions to int32 within bounds.
 */
#include "dist_proc/aggregation/public/kll-options.h"

#include <cmath>
#include <string_view>

#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation {
namespace {

constexpr int32_t kMinK = 3;
constexpr int32_t kMaxK = 536870908;

absl::Status ValidateRange(std::string_view name, int64_t value, int64_t min, int64_t max) {
  if (value >= min && value <= max) return absl::OkStatus();
  return util::InvalidArgumentError(absl::StrCat("Provided ", name, ":", value, " but ", name,
                                                 " needs to be >= ", min, " and <= ", max, "."));
}

// Needs a checked inv_eps: 1 gives 2.5, rounded to 3, and 1000 gives 2954, while the largest
// allowed gives 792622660, which still fits an int32 and is then refused.
absl::StatusOr<int32_t> KFromInvEps(int64_t inv_eps) {
  const auto k = static_cast<int32_t>(std::round(2.50181113 * std::pow(inv_eps, 1.02406713)));
  if (k >= kMinK && k <= kMaxK) return k;
  return util::InvalidArgumentError(
      absl::StrCat("Provided inv_eps (=", inv_eps,
                   ") resulted in either too small or too large compactor size (expected at least ",
                   kMinK, "and at most ", kMaxK, " but obtained ", k,
                   "). Please increase or decrease the size of inv_eps."));
}

absl::StatusOr<int32_t> KFromInvEpsAndInvDelta(int64_t inv_eps, int64_t inv_delta) {
  // With an inv_delta of 1 the inner logarithm would be 0 and the next one infinite, so the check
  // comes first.
  RETURN_IF_ERROR(ValidateInvDelta(inv_delta));
  const double ideal_k = static_cast<double>(inv_eps) * std::sqrt(std::log2(inv_delta));
  // Rounds to a power of two on a logarithmic scale. For 1000 and 100000 the ideal is about 4075,
  // whose logarithm 11.99 rounds to 12, giving 4096. The largest allowed inputs give 2^30, which
  // an int32 still holds.
  const int32_t k = 1 << std::lround(std::log2(ideal_k));
  if (k >= kMinK && k <= kMaxK) return k;
  return util::InvalidArgumentError(
      absl::StrCat("Provided inv_eps (=", inv_eps, ") and inv_delta (=", inv_delta,
                   ") resulted in too small or too large compactor size (expected at least ", kMinK,
                   " and at most ", kMaxK, " but obtained ", k,
                   "). Please increase or decrease the size of inv_eps and/or inv_delta."));
}

int32_t EncodingOf(const KllQuantilesStateProto& sketch) {
  using Compactor = KllQuantilesStateProto::Compactor;
  // A state without levels counts as packed. Otherwise the first level alone decides, whatever the
  // later ones hold.
  if (sketch.compactors().empty()) return kKllEncodingPacked;
  switch (sketch.compactors(0).compactor_values_case()) {
    case Compactor::kDiffEncodedPackedValues:
      return kKllEncodingDiff;
    case Compactor::kDeltaRunLengthEncodedValues:
    case Compactor::kDiffEncodedPackedValuesWithRlePreference:
      return kKllEncodingRunLength;
    default:
      return kKllEncodingPacked;
  }
}

}  // namespace

absl::Status ValidateK(int32_t k) { return ValidateRange("k", k, kMinK, kMaxK); }

absl::Status ValidateInvEps(int64_t inv_eps) {
  return ValidateRange("inv_eps", inv_eps, 1, 200'000'000);
}

absl::Status ValidateInvDelta(int64_t inv_delta) {
  return ValidateRange("inv_delta", inv_delta, 2, 2'000'000'000);
}

absl::StatusOr<int32_t> ComputeK(const KLLQuantileOptions& options) {
  // inv_eps and inv_delta go unread here, so they may be out of range when k is given.
  if (options.k != 0) {
    RETURN_IF_ERROR(ValidateK(options.k));
    return options.k;
  }
  RETURN_IF_ERROR(ValidateInvEps(options.inv_eps));
  return options.k_from_inv_eps_only ? KFromInvEps(options.inv_eps)
                                     : KFromInvEpsAndInvDelta(options.inv_eps, options.inv_delta);
}

absl::StatusOr<KLLQuantileOptions> OptionsFromState(const AggregatorStateProto& state) {
  if (state.type() != KLL_QUANTILES) {
    return util::InvalidArgumentError(absl::StrCat(
        "Aggregator is of type ", AggregatorType_Name(state.type()), "; expected KLL_QUANTILES"));
  }
  if (!state.HasExtension(kll_quantiles_state)) {
    return util::InvalidArgumentError("AggregatorStateProto missing kll_quantiles_state extension");
  }
  const KllQuantilesStateProto& sketch = state.GetExtension(kll_quantiles_state);
  // inv_delta stays at its default because nothing is read for it; with a nonzero k, ComputeK does
  // not use it.
  return KLLQuantileOptions{
      .inv_eps = sketch.inv_eps(), .k = sketch.k(), .encoding = EncodingOf(sketch)};
}

}  // namespace dist_proc::aggregation
