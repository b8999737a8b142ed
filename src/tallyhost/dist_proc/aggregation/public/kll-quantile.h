#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "dist_proc/aggregation/internal/kll-quantile.h"
#include "dist_proc/aggregation/public/aggregator.h"
#include "dist_proc/aggregation/public/default_ops.h"
#include "dist_proc/aggregation/public/kll-options.h"

namespace dist_proc::aggregation {

struct EmptyResult {};

// The quantile sketch of Karnin, Lang and Liberty over int64 values: it keeps about 3k of them,
// however many are added. It has no result of its own, because quantiles are computed by whoever
// receives the serialized state.
//
// An addition or merge fails without changing anything if its input is invalid (INVALID_ARGUMENT)
// or the count would overflow (OUT_OF_RANGE). It fails halfway, with OUT_OF_RANGE, if it leaves the
// sketch with too many levels. The operations with a bool result log their failure at ERROR.
class KLLQuantile final : public WeightedAggregator<int64_t, int32_t, EmptyResult, KLLQuantile> {
 public:
  static absl::StatusOr<std::unique_ptr<KLLQuantile>> Create(const KLLQuantileOptions& options,
                                                             DefaultOps ops = {});

  void Reset() override;
  // Merging a sketch of more than one level takes over its k and inv_eps where they are lower.
  bool MergeFromProto(const AggregatorStateProto& state) override;
  absl::Status MergeFromProtoWithStatus(const AggregatorStateProto& state) override;
  bool SerializeToProto(AggregatorStateProto* state) const override;
  absl::Status SerializeToProtoWithStatus(AggregatorStateProto* state) const override;
  int64_t MemoryUsage() const override;

  bool Add(const int64_t& value) override;
  bool MergeFromAggregator(const KLLQuantile& other) override;
  absl::Status MergeFromAggregatorWithStatus(const KLLQuantile& other) override;
  AggregatorStatsProto GetStats() override { return {}; }
  std::unique_ptr<AggregatorResultIterator<int64_t>> NewResultIterator() override;
  const EmptyResult& Result() override;

  // A weight below 1 adds nothing.
  bool AddWithWeight(const int64_t& value, int32_t weight) override;

  // Whether an addition or merge has failed halfway. Only Reset mends that.
  bool exceeds_level_limit() const { return core_.exceeds_level_limit(); }

 private:
  KLLQuantile(const KLLQuantileOptions& options, int32_t k, DefaultOps ops);

  absl::Status AddWithStatus(int64_t value);
  absl::Status AddWithWeightWithStatus(int64_t value, int32_t weight);

  // Returns the count with `added` more values.
  absl::StatusOr<int64_t> CheckedNumValues(int64_t added) const;
  absl::Status CheckValueType(int32_t other_value_type, std::string_view other) const;
  // Notes values from `min` to `max` that bring the count to `total`.
  void NoteValues(int64_t min, int64_t max, int64_t total);

  DefaultOps ops_;
  // The extremes mean nothing while there are no values.
  int64_t min_ = 0;
  int64_t max_ = 0;
  int64_t num_values_ = 0;
  int32_t value_type_ = 0;
  int32_t encoding_;
  internal::KLLQuantileCore core_;
};

}  // namespace dist_proc::aggregation
