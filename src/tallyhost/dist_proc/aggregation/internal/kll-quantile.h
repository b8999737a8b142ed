#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "absl/random/bit_gen_ref.h"
#include "absl/random/random.h"
#include "absl/status/status.h"
#include "dist_proc/aggregation/internal/kll-sampler.h"

namespace dist_proc::aggregation::internal {

// The values of one level, in no particular order. A value on level l stands for 2^l values.
using Level = std::vector<int64_t>;
using Levels = std::vector<Level>;

inline constexpr size_t kMaxLevels = 62;

// Returns k * (2/3)^height, rounded up: the capacity of the level that far below the top one.
int32_t LevelCapacity(int32_t k, uint32_t height);

// The stack of levels behind KLLQuantile. When the levels together are full, the lowest one that is
// over its own capacity is sorted, and every other value of it moves up.
//
// The one failure is OUT_OF_RANGE for more than kMaxLevels levels. It is reported after the work is
// done, and again by everything that may compact.
class KLLQuantileCore {
 public:
  // `k` has passed ValidateK. Without `bit_gen` the core seeds its own. Call Reset before use.
  KLLQuantileCore(int64_t inv_eps, int32_t k, std::optional<absl::BitGenRef> bit_gen);

  KLLQuantileCore(const KLLQuantileCore&) = delete;
  KLLQuantileCore& operator=(const KLLQuantileCore&) = delete;

  // Leaves one empty level and no sampler.
  void Reset();

  absl::Status Add(int64_t value) {
    return sampler_ == nullptr ? AddToLevel(0, value) : sampler_->Add(value);
  }
  absl::Status AddWithWeight(int64_t value, int64_t weight);

  // `other` may be this core.
  absl::Status Merge(const KLLQuantileCore& other);
  // Grows the sampler to at least the size of `other`, which has passed ValidateSampler, and adds
  // what that has gathered.
  absl::Status MergeSampler(const KLLSamplerState& other);
  absl::Status MergeSerializedLevels(int64_t inv_eps, int32_t k, const Levels& levels);

  const Levels& levels() const { return compactors_; }
  KLLSamplerState sampler_state() const {
    return sampler_ == nullptr ? KLLSamplerState() : sampler_->state();
  }
  int64_t inv_eps() const { return inv_eps_; }
  int32_t k() const { return k_; }
  int64_t capacity() const { return capacity_; }
  int64_t num_items() const { return num_items_; }
  bool exceeds_level_limit() const { return compactors_.size() > kMaxLevels; }
  // The bytes held outside the object.
  size_t HeapUsage() const;

 private:
  friend class KLLSampler;

  // Returns a random number below `limit`.
  uint64_t Uniform(uint64_t limit);

  void SetK(int32_t k);
  size_t LowestActiveLevel() const { return sampler_ == nullptr ? 0 : sampler_->log_capacity(); }
  // What a level counts for in `capacity_`: nothing if it is retired or too small to be of use.
  int32_t CountedCapacity(size_t level) const;

  void AddLevel();
  // Retires the lowest active level in favour of the sampler.
  void GrowSampler();

  void Append(size_t level, int64_t value) {
    Level& values = compactors_[level];
    if (values.capacity() == 0) [[unlikely]] {
      Allocate(values);
    }
    values.push_back(value);
    ++num_items_;
  }
  void Allocate(Level& level) const;
  absl::Status AddToLevel(size_t level, int64_t value) {
    Append(level, value);
    if (num_items_ < capacity_ && !exceeds_level_limit()) return absl::OkStatus();
    return CompactIfNeeded();
  }
  absl::Status MergeLevels(const Levels& levels);

  void CompactInto(Level& source, Level& destination);
  void CompactLevel(size_t level);
  absl::Status CompactIfNeeded();
  absl::Status CheckLevelCount() const;

  Levels compactors_;
  int64_t inv_eps_;
  int32_t k_ = 0;
  // By height, for the heights at which a level is of use.
  std::vector<int32_t> level_capacities_;
  // At least the sum of CountedCapacity over the levels. It is more once a merge has lowered k.
  int64_t capacity_ = 0;
  int64_t num_items_ = 0;
  std::unique_ptr<absl::BitGen> owned_bit_gen_;
  absl::BitGenRef bit_gen_;
  std::unique_ptr<KLLSampler> sampler_;
};

}  // namespace dist_proc::aggregation::internal
