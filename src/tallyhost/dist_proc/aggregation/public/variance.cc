/*
 * Keeps a running count, mean and sum of squared deviations, which Add updates by one value and
 * Merge by a whole summary, whether that comes from a state or from another aggregator. States
 * carry the undivided sum, and Result divides it only on demand.
 */
#include "dist_proc/aggregation/public/variance.h"

#include "dist_proc/aggregation/internal/empty_result_iterator.h"
#include "dist_proc/aggregation/proto/variance.pb.h"
#include "dist_proc/aggregation/public/wrapping.h"

namespace dist_proc::aggregation {

void Variance::Reset() { *this = Variance(); }

bool Variance::MergeFromProto(const AggregatorStateProto& state) {
  if (state.encoding_version() != 1 || state.type() != VARIANCE || state.num_values() < 0 ||
      !state.HasExtension(variance_state)) {
    return false;
  }
  const VarianceStateProto& other = state.GetExtension(variance_state);
  Merge(state.num_values(), other.mean(), other.scaled_variance());
  return true;
}

bool Variance::SerializeToProto(AggregatorStateProto* state) const {
  if (state == nullptr) return false;
  // The encoding version is not set below, so MergeFromProto relies on that field's default being
  // 1.
  state->Clear();
  state->set_type(VARIANCE);
  state->set_num_values(count_);
  VarianceStateProto* variance = state->MutableExtension(variance_state);
  variance->set_mean(mean_);
  variance->set_scaled_variance(scaled_variance_);
  return true;
}

bool Variance::Add(const double& value) {
  count_ = WrappingAdd(count_, 1);
  // Taken before the mean moves, because the sum grows by the product of the deviations from the
  // old and the new mean. Adding 3 to {1} gives deviation 2, mean 2 and sum 0 + (3 - 2) * 2 = 2.
  const double deviation = value - mean_;
  mean_ += deviation / static_cast<double>(count_);
  scaled_variance_ += (value - mean_) * deviation;
  return true;
}

bool Variance::MergeFromAggregator(const Variance& other) {
  Merge(other.count_, other.mean_, other.scaled_variance_);
  return true;
}

AggregatorStatsProto Variance::GetStats() {
  AggregatorStatsProto stats;
  stats.set_num_values(count_);
  VarianceStatsProto* variance = stats.MutableExtension(variance_stats);
  variance->set_mean(mean_);
  variance->set_variance(Result());
  return stats;
}

std::unique_ptr<AggregatorResultIterator<double>> Variance::NewResultIterator() {
  return std::make_unique<internal::EmptyResultIterator<double>>();
}

const double& Variance::Result() {
  // Stored in a field because the caller gets a reference, whose value the next call of Result or
  // GetStats may change.
  result_ = count_ < 2 ? 0.0 : scaled_variance_ / static_cast<double>(count_ - 1);
  return result_;
}

void Variance::Merge(int64_t count, double mean, double scaled_variance) {
  const int64_t merged_count = WrappingAdd(count_, count);
  // With both sides empty, the divisions by the total would give NaN.
  if (merged_count == 0) return;

  const auto ours = static_cast<double>(count_);
  const auto theirs = static_cast<double>(count);
  const auto total = static_cast<double>(merged_count);
  // Must be computed before mean_ is overwritten.
  const double distance = mean - mean_;
  mean_ = (mean_ * ours + mean * theirs) / total;
  scaled_variance_ += distance * distance * ours * theirs / total + scaled_variance;
  count_ = merged_count;
}

}  // namespace dist_proc::aggregation
