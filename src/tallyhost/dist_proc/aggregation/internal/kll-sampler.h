#pragma once

#include <algorithm>
#include <cstdint>

#include "absl/status/status.h"

namespace dist_proc::aggregation::internal {

class KLLQuantileCore;

// With a log_capacity of 0, this stands for no sampler.
struct KLLSamplerState {
  int64_t sampled_item = 0;
  int64_t weight = 0;  // Gathered since the last flush.
  int32_t log_capacity = 0;

  bool operator==(const KLLSamplerState&) const = default;
};

// Stands in for the levels below log_capacity, which have become too small to be of use. Whenever
// it has gathered a weight of 2^log_capacity, it hands one of those values, chosen by weight, to
// that level of its owner. Adding fails only with the owner's level limit.
class KLLSampler {
 public:
  explicit KLLSampler(KLLQuantileCore& owner) : owner_(owner) {}

  absl::Status Add(int64_t value);
  // `weight` is at most capacity().
  absl::Status AddWithWeight(int64_t value, uint64_t weight);

  void DoubleCapacity() { ++log_capacity_; }

  int32_t log_capacity() const { return log_capacity_; }
  // Stops doubling where it would overflow, which is beyond the level limit.
  uint64_t capacity() const { return uint64_t{1} << std::min(log_capacity_, 63); }
  KLLSamplerState state() const {
    return {sampled_item_, static_cast<int64_t>(weight_), log_capacity_};
  }

 private:
  absl::Status Flush();

  int64_t sampled_item_ = 0;
  uint64_t weight_ = 0;
  int32_t log_capacity_ = 1;
  KLLQuantileCore& owner_;
};

}  // namespace dist_proc::aggregation::internal
