#include "metricsrecorder/statistics_aggregator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "absl/log/check.h"
#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"
#include "dist_proc/aggregation/proto/variance.pb.h"
#include "dist_proc/aggregation/public/wrapping.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace lumen::games::metricsrecorder {
namespace {

namespace aggregation = ::dist_proc::aggregation;
using aggregation::AggregatorStateProto;

constexpr aggregation::KLLQuantileOptions kDefaultOptions = {
    .inv_eps = 1000, .inv_delta = 100000, .encoding = aggregation::kKllEncodingPacked};
// What kDefaultOptions derive.
constexpr int32_t kDefaultK = 4096;
// Compacting an odd number of values rounds their weight, and the coarser the sketch, the further
// that drifts from the count: sketches of k 16 were seen to weigh up to 1.15 times their count, of
// k 8 1.36, of k 4 1.95 and of k 3 over 7 times, far past the twice that the reader accepts.
constexpr int32_t kMinK = 16;

// A sketch keeps about 3k values, and a merge never raises its k. So an entry may start from a
// host's coarser sketch, but never from a finer one than the default, which could make it keep
// hundreds of millions, nor from one so coarse that what it exports might not be read again.
absl::StatusOr<aggregation::KLLQuantileOptions> Bounded(aggregation::KLLQuantileOptions options) {
  if (options.k < 0) return options;  // For the sketch to refuse.
  ASSIGN_OR_RETURN(options.k, aggregation::ComputeK(options));
  options.k = std::max(options.k, kMinK);
  if (options.k > kDefaultK) {
    options.k = kDefaultK;
    options.inv_eps = std::min(options.inv_eps, kDefaultOptions.inv_eps);
  }
  // A sketch that is given its k does not check inv_eps, but its reader does once it holds values.
  options.inv_eps = std::max<int64_t>(options.inv_eps, 1);
  return options;
}

absl::Status CheckNumbers(const StatisticsProto& statistics) {
  if (statistics.num_values() < 0) {
    return util::InvalidArgumentError(
        absl::StrCat("Statistics have negative num_values = ", statistics.num_values()));
  }
  if (statistics.kll_sketch().num_values() != statistics.num_values()) {
    return util::InvalidArgumentError(absl::StrCat(
        "Quantile aggregator state (num_values = ", statistics.kll_sketch().num_values(),
        ") did not match the statistics' num_values = ", statistics.num_values()));
  }
  // These would spoil the mean of the values already there. A summary of nothing has no mean.
  if (statistics.num_values() > 0 &&
      !(std::isfinite(statistics.mean()) && std::isfinite(statistics.scaled_variance()))) {
    return util::InvalidArgumentError("Statistics have a mean or variance that is not finite");
  }
  if (statistics.num_values() > 0 && statistics.scaled_variance() < 0) {
    return util::InvalidArgumentError(
        absl::StrCat("Statistics have negative scaled_variance = ", statistics.scaled_variance()));
  }
  return absl::OkStatus();
}

// Only a sketch of more than one level lowers the k of the sketch that it is merged into.
absl::Status CheckCoarseness(const AggregatorStateProto& state) {
  const auto& sketch = state.GetExtension(aggregation::kll_quantiles_state);
  if (state.num_values() == 0 || sketch.compactors_size() < 2 || sketch.k() >= kMinK) {
    return absl::OkStatus();
  }
  return util::InvalidArgumentError(absl::StrCat(
      "Quantile aggregator state has k = ", sketch.k(),
      " over more than one level, below the least k = ", kMinK, " that a summary may have"));
}

// Int64 values have no mean beyond 2^63, and twice that leaves room for rounding. Within it, adding
// a value can never make the sum of squares overflow, so only a merge needs checking.
constexpr double kMeanLimit = 0x1p64;

absl::Status CheckMerged(const aggregation::Variance& merged) {
  AggregatorStateProto state;
  merged.SerializeToProto(&state);
  const auto& variance = state.GetExtension(aggregation::variance_state);
  if (!(std::abs(variance.mean()) <= kMeanLimit && std::isfinite(variance.scaled_variance()))) {
    return util::InvalidArgumentError(absl::StrCat(
        "Statistics would leave a mean of ", variance.mean(), " and a scaled_variance of ",
        variance.scaled_variance(), ", which no int64 values have"));
  }
  return absl::OkStatus();
}

AggregatorStateProto VarianceStateOf(const StatisticsProto& statistics) {
  AggregatorStateProto state;
  state.set_type(aggregation::VARIANCE);
  state.set_num_values(statistics.num_values());
  auto* variance = state.MutableExtension(aggregation::variance_state);
  variance->set_mean(statistics.mean());
  variance->set_scaled_variance(statistics.scaled_variance());
  return state;
}

// One of the two aggregators, as the error texts call it.
struct Component {
  aggregation::AggregatorType type;
  std::string_view name;
  std::string_view capitalized_name;
};
constexpr Component kVariance = {aggregation::VARIANCE, "variance", "Variance"};
constexpr Component kQuantiles = {aggregation::KLL_QUANTILES, "quantile", "Quantile"};

absl::Status ExtractState(const Component& component,
                          const aggregation::SerializableAggregator& aggregator, int64_t count,
                          AggregatorStateProto& state) {
  if (!aggregator.SerializeToProto(&state)) {
    return util::InternalError(
        absl::StrCat("Could not extract ", component.name, " aggregator state"));
  }
  if (state.type() != component.type) {
    return util::InternalError(absl::StrCat(component.capitalized_name,
                                            " aggregator state was invalid, type: ", state.type()));
  }
  if (state.num_values() != count) {
    return util::InternalError(absl::StrCat(component.capitalized_name,
                                            " aggregator state (num_values = ", state.num_values(),
                                            ") did not match tracked num_values = ", count));
  }
  return absl::OkStatus();
}

}  // namespace

StatisticsAggregator::StatisticsAggregator(std::unique_ptr<aggregation::KLLQuantile> quantiles)
    : quantiles_(std::move(quantiles)) {}

StatisticsAggregator StatisticsAggregator::Create() {
  auto quantiles = aggregation::KLLQuantile::Create(kDefaultOptions);
  CHECK_OK(quantiles);
  return StatisticsAggregator(*std::move(quantiles));
}

absl::StatusOr<StatisticsAggregator> StatisticsAggregator::Create(
    const aggregation::KLLQuantileOptions& options) {
  ASSIGN_OR_RETURN(const aggregation::KLLQuantileOptions bounded, Bounded(options));
  ASSIGN_OR_RETURN(auto quantiles, aggregation::KLLQuantile::Create(bounded));
  return StatisticsAggregator(std::move(quantiles));
}

void StatisticsAggregator::Add(int64_t value) {
  quantiles_->Add(value);
  variance_.Add(static_cast<double>(value));
  count_ = aggregation::WrappingAdd(count_, 1);
}

absl::Status StatisticsAggregator::Merge(const StatisticsProto& statistics) {
  RETURN_IF_ERROR(CheckNumbers(statistics));
  RETURN_IF_ERROR(CheckCoarseness(statistics.kll_sketch()));
  // The sketch is merged last, as it is the one part that cannot be tried on a copy.
  aggregation::Variance merged = variance_;
  if (statistics.num_values() != 0) {
    RETURN_IF_ERROR(merged.MergeFromProtoWithStatus(VarianceStateOf(statistics)));
    RETURN_IF_ERROR(CheckMerged(merged));
  }
  RETURN_IF_ERROR(quantiles_->MergeFromProtoWithStatus(statistics.kll_sketch()));
  variance_ = merged;
  count_ = aggregation::WrappingAdd(count_, statistics.num_values());
  return absl::OkStatus();
}

absl::StatusOr<StatisticsProto> StatisticsAggregator::ToProto() const {
  StatisticsProto statistics;
  statistics.set_num_values(count_);

  AggregatorStateProto state;
  RETURN_IF_ERROR(ExtractState(kVariance, variance_, count_, state));
  const auto& variance = state.GetExtension(aggregation::variance_state);
  statistics.set_mean(variance.mean());
  statistics.set_scaled_variance(variance.scaled_variance());

  RETURN_IF_ERROR(ExtractState(kQuantiles, *quantiles_, count_, *statistics.mutable_kll_sketch()));
  return statistics;
}

}  // namespace lumen::games::metricsrecorder
