#pragma once

#include <cstdint>
#include <memory>

#include "dist_proc/aggregation/public/aggregator.h"

namespace dist_proc::aggregation {

// Count, mean and variance by Welford's method. Logs nothing.
class Variance final : public Aggregator<double, double, Variance> {
 public:
  void Reset() override;
  // Refuses, and changes nothing for, a state that is no variance state of encoding version 1 or
  // has a negative count.
  bool MergeFromProto(const AggregatorStateProto& state) override;
  bool SerializeToProto(AggregatorStateProto* state) const override;
  int64_t MemoryUsage() const override { return sizeof(*this); }

  bool Add(const double& value) override;
  bool MergeFromAggregator(const Variance& other) override;
  AggregatorStatsProto GetStats() override;
  std::unique_ptr<AggregatorResultIterator<double>> NewResultIterator() override;
  // The sample variance, which is 0 for fewer than two values.
  const double& Result() override;

 private:
  void Merge(int64_t count, double mean, double scaled_variance);

  int64_t count_ = 0;
  double mean_ = 0;
  double scaled_variance_ = 0;  // The sum of the squared deviations from the mean.
  double result_ = 0;
};

}  // namespace dist_proc::aggregation
