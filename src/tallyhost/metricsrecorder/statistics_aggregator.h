#pragma once

#include <cstdint>
#include <memory>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "dist_proc/aggregation/public/kll-quantile.h"
#include "dist_proc/aggregation/public/variance.h"
#include "lumen/games/metricsrecorder/statistics.pb.h"

namespace lumen::games::metricsrecorder {

// The state of one summarized metric: count, mean, variance and a quantile sketch. Not thread-safe.
class StatisticsAggregator {
 public:
  // With a sketch that is exact to 0.1% in rank, except once in 100,000.
  static StatisticsAggregator Create();
  // Fails with INVALID_ARGUMENT if the sketch refuses `options`. Options finer than those of the
  // first Create are coarsened to them, so that no summary merged in makes the aggregator keep more
  // values than the recorder's own do, and a k below 16 is raised to 16.
  static absl::StatusOr<StatisticsAggregator> Create(
      const dist_proc::aggregation::KLLQuantileOptions& options);

  // A value that the sketch refuses is counted all the same, so that ToProto fails from then on.
  void Add(int64_t value);

  // Adds the values that `statistics` summarizes. Refuses, with INVALID_ARGUMENT, a summary that
  // no int64 values could have, that would leave a mean or variance that is not finite, or whose
  // sketch has more than one level and a k below 16, which would lower the aggregator's. A failure
  // changes nothing, unless it is the sketch's level limit, which leaves the aggregator broken().
  absl::Status Merge(const StatisticsProto& statistics);

  // Returns the summary with all four fields set, or INTERNAL if its parts disagree on the count.
  absl::StatusOr<StatisticsProto> ToProto() const;

  int64_t count() const { return count_; }

  // Whether the sketch has outgrown its level limit, from which it cannot recover.
  bool broken() const { return quantiles_->exceeds_level_limit(); }

 private:
  explicit StatisticsAggregator(std::unique_ptr<dist_proc::aggregation::KLLQuantile> quantiles);

  std::unique_ptr<dist_proc::aggregation::KLLQuantile> quantiles_;
  dist_proc::aggregation::Variance variance_;
  int64_t count_ = 0;
};

}  // namespace lumen::games::metricsrecorder
