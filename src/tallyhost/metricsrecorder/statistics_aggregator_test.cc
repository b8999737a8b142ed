/*
 * Checks the summaries written for no values, for values added or merged in, and for a count
 * pushed past the int64 range.
 */
#include "metricsrecorder/statistics_aggregator.h"

#include <limits>

#include "dist_proc/aggregation/internal/kll-testing.h"
#include "gtest/gtest.h"

namespace lumen::games::metricsrecorder {
namespace {

namespace aggregation = ::dist_proc::aggregation;

StatisticsAggregator Of(std::initializer_list<int64_t> values) {
  StatisticsAggregator aggregator = StatisticsAggregator::Create();
  for (const int64_t value : values) aggregator.Add(value);
  return aggregator;
}

TEST(StatisticsAggregator, WritesEveryFieldEvenWithoutValues) {
  // The zeros show up because ToProto sets the fields explicitly.
  EXPECT_EQ(Of({}).ToProto().value().ShortDebugString(),
            "num_values: 0 mean: 0 scaled_variance: 0 kll_sketch { type: KLL_QUANTILES "
            "num_values: 0 value_type: 4 [dist_proc.aggregation.kll_quantiles_state] { k: 4096 "
            "inv_eps: 1000 } }");
}

TEST(StatisticsAggregator, SummarizesAddedAndMergedValuesAlike) {
  StatisticsAggregator aggregator = Of({1, 2});
  ASSERT_EQ(aggregator.Merge(Of({3, 4}).ToProto().value()), absl::OkStatus());
  const StatisticsProto statistics = aggregator.ToProto().value();
  EXPECT_EQ(statistics.num_values(), 4);
  EXPECT_EQ(statistics.mean(), 2.5);
  // The sum of squared distances from the mean 2.5, undivided: 2.25 + 0.25 + 0.25 + 2.25.
  EXPECT_EQ(statistics.scaled_variance(), 5);
  EXPECT_EQ(statistics.DebugString(), Of({1, 2, 3, 4}).ToProto().value().DebugString());
}

TEST(StatisticsAggregator, HasNoSummaryOnceTheSketchRefusedAValue) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  StatisticsProto full;
  full.set_num_values(kMax);
  // Two values on the top level weigh about as much.
  *full.mutable_kll_sketch() = aggregation::internal::MakeKllState(
      kMax, aggregation::internal::EmptyLevels(61) + R"(compactors { packed_values: "\5\5" })");
  StatisticsAggregator aggregator = Of({});
  // Accepted because both counts agree and the unset mean and variance read as 0, which is finite.
  ASSERT_EQ(aggregator.Merge(full), absl::OkStatus());

  // The sketch refuses this value and stays at the largest int64, while the tracked count wraps to
  // the smallest. ToProto checks the variance first, so an error that names the sketch shows that
  // the variance's count wrapped along.
  aggregator.Add(1);
  EXPECT_EQ(aggregator.ToProto().status(),
            absl::InternalError("Quantile aggregator state (num_values = 9223372036854775807) did "
                                "not match tracked num_values = -9223372036854775808"));
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
