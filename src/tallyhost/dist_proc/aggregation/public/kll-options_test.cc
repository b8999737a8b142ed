/*
 * Checks the derivation of k, the messages for options out of range and the options read from a
 * state. Valid options go to ComputeK alone, so no sketch is built for a k of 536870908. Refused
 * ones go through KLLQuantile::Create, which covers its own test for a negative k too.
 */
#include "dist_proc/aggregation/public/kll-options.h"

#include "dist_proc/aggregation/internal/kll-testing.h"
#include "dist_proc/aggregation/public/kll-quantile.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation {
namespace {

using internal::MakeKllState;

TEST(KllOptions, GiveK) {
  // The out-of-range zeros stand beside a setting that leaves them unused: inv_delta beside
  // k_from_inv_eps_only, and both numbers beside an explicit k.
  const struct {
    KLLQuantileOptions options;
    int32_t k;
  } kCases[] = {
      {{.inv_eps = 1000, .inv_delta = 100000}, 4096},
      {{.inv_eps = 1000, .inv_delta = 0, .k_from_inv_eps_only = true}, 2954},
      {{.inv_eps = 1, .k_from_inv_eps_only = true}, 3},
      {{.inv_eps = 0, .inv_delta = 0, .k = 3}, 3},
      {{.k = 536870908}, 536870908},
  };
  // A failure turns into 0, which no case expects.
  for (const auto& [options, k] : kCases) EXPECT_EQ(ComputeK(options).value_or(0), k);
}

TEST(KllOptions, OutOfRangeOnesCreateNoSketch) {
  // The last three pass the range checks on their inputs and fail on the resulting k. For example,
  // 1 and 2 give 1 * sqrt(log2(2)) = 1, below 3, and the largest pair gives 2^30, above the limit.
  const struct {
    KLLQuantileOptions options;
    const char* message;
  } kCases[] = {
      {{.k = -1}, "k must be >= 0"},
      {{.k = 2}, "Provided k:2 but k needs to be >= 3 and <= 536870908."},
      {{.k = 536870909}, "Provided k:536870909 but k needs to be >= 3 and <= 536870908."},
      {{.inv_eps = 0}, "Provided inv_eps:0 but inv_eps needs to be >= 1 and <= 200000000."},
      {{.inv_delta = 1}, "Provided inv_delta:1 but inv_delta needs to be >= 2 and <= 2000000000."},
      {{.inv_eps = 1, .inv_delta = 2},
       "Provided inv_eps (=1) and inv_delta (=2) resulted in too small or too large compactor size "
       "(expected at least 3 and at most 536870908 but obtained 1). Please increase or decrease "
       "the size of inv_eps and/or inv_delta."},
      {{.inv_eps = 200000000, .inv_delta = 2000000000},
       "Provided inv_eps (=200000000) and inv_delta (=2000000000) resulted in too small or too "
       "large compactor size (expected at least 3 and at most 536870908 but obtained 1073741824). "
       "Please increase or decrease the size of inv_eps and/or inv_delta."},
      {{.inv_eps = 200000000, .k_from_inv_eps_only = true},
       "Provided inv_eps (=200000000) resulted in either too small or too large compactor size "
       "(expected at least 3and at most 536870908 but obtained 792622660). Please increase or "
       "decrease the size of inv_eps."},
  };
  for (const auto& [options, message] : kCases) {
    // Statuses are equal only if code and message both match, so a change of wording shows up
    // here.
    EXPECT_EQ(KLLQuantile::Create(options).status(), absl::InvalidArgumentError(message));
  }
}

TEST(KllOptions, FollowAStateAndItsFirstLevel) {
  // In the second case the later level has encoding 2, but the first one decides.
  constexpr struct {
    const char* fields;
    int32_t encoding;
  } kCases[] = {
      {"", 1},
      {"compactors { other_values {} } compactors { diff_encoded_packed_values: '' }", 1},
      {"compactors { diff_encoded_packed_values: '' }", 2},
      {"compactors { delta_run_length_encoded_values: '' }", 3},
      {"compactors { diff_encoded_packed_values_with_rle_preference: '' }", 3},
  };
  for (const auto& [fields, encoding] : kCases) {
    // The helper has already written k 4096 and inv_eps 1000; merging text format lets the later 7
    // and 9 replace them.
    const KLLQuantileOptions options =
        OptionsFromState(MakeKllState(0, absl::StrCat("k: 7 inv_eps: 9 ", fields))).value();
    EXPECT_EQ(options.encoding, encoding) << fields;
    EXPECT_EQ(options.k, 7);
    EXPECT_EQ(options.inv_eps, 9);
    // A state yields no inv_delta, so this is the default.
    EXPECT_EQ(options.inv_delta, 100000);
  }
}

TEST(KllOptions, DoNotComeFromOtherStates) {
  AggregatorStateProto state;
  state.set_type(VARIANCE);
  EXPECT_EQ(OptionsFromState(state).status(),
            absl::InvalidArgumentError("Aggregator is of type VARIANCE; expected KLL_QUANTILES"));
  // With the type right, the same state gets as far as the test for the extension.
  state.set_type(KLL_QUANTILES);
  EXPECT_EQ(
      OptionsFromState(state).status(),
      absl::InvalidArgumentError("AggregatorStateProto missing kll_quantiles_state extension"));
}

}  // namespace
}  // namespace dist_proc::aggregation
