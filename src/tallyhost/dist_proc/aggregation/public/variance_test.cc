/*
 * Checks the aggregator through its serialized form: Of adds the values, StateOf serializes the
 * result, and Moments reads the three numbers back. Comparisons are exact, so new inputs have to
 * be chosen with rounding in mind.
 */
#include "dist_proc/aggregation/public/variance.h"

#include "dist_proc/aggregation/proto/variance.pb.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation {
namespace {

using ::testing::FieldsAre;

Variance Of(std::initializer_list<double> values) {
  Variance variance;
  for (const double value : values) variance.Add(value);
  return variance;
}

AggregatorStateProto StateOf(const Variance& variance) {
  AggregatorStateProto state;
  EXPECT_TRUE(variance.SerializeToProto(&state));
  return state;
}

// The count, the mean and the scaled variance.
std::tuple<int64_t, double, double> Moments(const Variance& variance) {
  const AggregatorStateProto state = StateOf(variance);
  const VarianceStateProto& moments = state.GetExtension(variance_state);
  return {state.num_values(), moments.mean(), moments.scaled_variance()};
}

TEST(Variance, SummarizesValues) {
  Variance variance = Of({1, 2, 3, 4});
  // After each value the mean is 1, 1.5, 2, 2.5 and the sum of squared deviations 0, 0.5, 2, 5.
  EXPECT_THAT(Moments(variance), FieldsAre(4, 2.5, 5));
  const AggregatorStatsProto stats = variance.GetStats();
  EXPECT_EQ(stats.num_values(), 4);
  EXPECT_EQ(stats.GetExtension(variance_stats).mean(), 2.5);
  EXPECT_EQ(stats.GetExtension(variance_stats).variance(), 5.0 / 3);

  variance.Reset();
  EXPECT_THAT(Moments(variance), FieldsAre(0, 0, 0));
  // A single value would otherwise divide by a count less one of 0.
  EXPECT_EQ(Of({7}).Result(), 0);
}

TEST(Variance, KeepsItsPrecisionFarFromZero) {
  // The squares of these values are near 1e24, where neighbouring doubles lie more than 1e8 apart,
  // so a formula that subtracts sums of squares would lose a variance of 1.
  EXPECT_EQ(Of({1e12 + 1, 1e12 + 2, 1e12 + 3}).Result(), 1);
}

TEST(Variance, MergingEqualsAdding) {
  Variance variance;
  // Merging empty into empty takes the early return in Merge.
  EXPECT_TRUE(variance.MergeFromProto(StateOf(Variance())));
  EXPECT_THAT(Moments(variance), FieldsAre(0, 0, 0));
  EXPECT_EQ(variance.MergeFromProtoWithStatus(StateOf(Of({1, 3}))), absl::OkStatus());
  EXPECT_EQ(variance.MergeFromAggregatorWithStatus(Of({5, 7, 9})), absl::OkStatus());
  // The same as for adding 1, 3, 5, 7 and 9: the mean is 5 and the squared deviations are 16 + 4 +
  // 0 + 4 + 16 = 40.
  EXPECT_THAT(Moments(variance), FieldsAre(5, 5, 40));
}

TEST(Variance, RefusesForeignStates) {
  // Copies of one valid state, each then spoiled in a single way, so that each refusal tests one
  // condition.
  std::vector<AggregatorStateProto> states(4, StateOf(Of({8})));
  states[0].set_encoding_version(2);
  states[1].set_type(KLL_QUANTILES);
  states[2].set_num_values(-1);
  states[3].ClearExtension(variance_state);

  Variance variance = Of({1, 3});
  for (const AggregatorStateProto& state : states) {
    EXPECT_EQ(variance.MergeFromProtoWithStatus(state),
              absl::InternalError("MergeFromProto returned false; see ERROR log"));
  }
  // Still the moments of {1, 3}, so no refused state was merged in part.
  EXPECT_THAT(Moments(variance), FieldsAre(2, 2, 2));
  EXPECT_EQ(variance.SerializeToProtoWithStatus(nullptr),
            absl::InternalError("SerializeToProto returned false; see ERROR log"));
}

}  // namespace
}  // namespace dist_proc::aggregation
