#include "dist_proc/aggregation/internal/kll-quantile.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "absl/strings/str_cat.h"
#include "absl/types/span.h"
#include "dist_proc/aggregation/internal/sort_values.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation::internal {
namespace {

// Halving fewer values than this is no better than sampling them.
constexpr int32_t kMinLevelCapacity = 3;

// The order of the multiplications decides the last bits, and so whether a capacity is rounded up.
double TwoThirdsToThe(uint32_t exponent) {
  constexpr double kBase = 2.0 / 3.0;
  double power = 1;
  if (exponent < 16) {
    for (double square = kBase; exponent != 0; exponent >>= 1, square *= square) {
      if (exponent & 1) power *= square;
    }
  } else {
    for (uint32_t bit = std::bit_floor(exponent); bit != 0; bit >>= 1) {
      power *= power;
      if (exponent & bit) power *= kBase;
    }
  }
  return power;
}

}  // namespace

int32_t LevelCapacity(int32_t k, uint32_t height) {
  return static_cast<int32_t>(std::ceil(k * TwoThirdsToThe(height)));
}

KLLQuantileCore::KLLQuantileCore(int64_t inv_eps, int32_t k, std::optional<absl::BitGenRef> bit_gen)
    : inv_eps_(inv_eps),
      owned_bit_gen_(bit_gen.has_value() ? nullptr : std::make_unique<absl::BitGen>()),
      bit_gen_(bit_gen.has_value() ? *bit_gen : absl::BitGenRef(*owned_bit_gen_)) {
  SetK(k);
}

void KLLQuantileCore::Reset() {
  compactors_.clear();
  capacity_ = 0;
  num_items_ = 0;
  sampler_.reset();
  AddLevel();
}

absl::Status KLLQuantileCore::AddWithWeight(int64_t value, int64_t weight) {
  if (weight < 1) return absl::OkStatus();

  // The sampler may grow while it takes its share, so the rest is worked out first.
  size_t level = LowestActiveLevel();
  uint64_t rest = weight;
  if (sampler_ != nullptr) {
    const uint64_t unit = sampler_->capacity();
    rest /= unit;
    RETURN_IF_ERROR(sampler_->AddWithWeight(value, weight % unit));
  }
  for (; rest != 0; rest >>= 1, ++level) {
    if (level == compactors_.size()) AddLevel();
    if (rest & 1) Append(level, value);
  }
  return CompactIfNeeded();
}

absl::Status KLLQuantileCore::Merge(const KLLQuantileCore& other) {
  // A copy, since merging changes `other` if that is this core.
  const Levels levels = other.compactors_;
  if (const KLLSamplerState sampler = other.sampler_state(); sampler.weight != 0) {
    RETURN_IF_ERROR(MergeSampler(sampler));
  }
  return MergeSerializedLevels(other.inv_eps_, other.k_, levels);
}

absl::Status KLLQuantileCore::MergeSampler(const KLLSamplerState& other) {
  if (other.log_capacity == 0) return absl::OkStatus();
  while (sampler_state().log_capacity < other.log_capacity) GrowSampler();
  return sampler_->AddWithWeight(other.sampled_item, other.weight);
}

absl::Status KLLQuantileCore::MergeSerializedLevels(int64_t inv_eps, int32_t k,
                                                    const Levels& levels) {
  // A single level has never been compacted, so it is exact whatever its parameters are.
  if (levels.size() > 1) {
    inv_eps_ = std::min(inv_eps_, inv_eps);
    if (k < k_) SetK(k);
  }
  return MergeLevels(levels);
}

absl::Status KLLQuantileCore::MergeLevels(const Levels& levels) {
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i == compactors_.size()) AddLevel();
    compactors_[i].insert(compactors_[i].end(), levels[i].begin(), levels[i].end());
    num_items_ += std::ssize(levels[i]);
  }
  return CompactIfNeeded();
}

size_t KLLQuantileCore::HeapUsage() const {
  size_t bytes =
      compactors_.capacity() * sizeof(Level) + level_capacities_.capacity() * sizeof(int32_t);
  for (const Level& level : compactors_) bytes += level.capacity() * sizeof(int64_t);
  if (sampler_ != nullptr) bytes += sizeof(*sampler_);
  if (owned_bit_gen_ != nullptr) bytes += sizeof(*owned_bit_gen_);
  return bytes;
}

uint64_t KLLQuantileCore::Uniform(uint64_t limit) {
  return absl::Uniform<uint64_t>(bit_gen_, 0, limit);
}

void KLLQuantileCore::SetK(int32_t k) {
  k_ = k;
  level_capacities_.clear();
  for (uint32_t height = 0; LevelCapacity(k, height) >= kMinLevelCapacity; ++height) {
    level_capacities_.push_back(LevelCapacity(k, height));
  }
}

int32_t KLLQuantileCore::CountedCapacity(size_t level) const {
  const size_t height = compactors_.size() - 1 - level;
  if (level < LowestActiveLevel() || height >= level_capacities_.size()) return 0;
  return level_capacities_[height];
}

void KLLQuantileCore::AddLevel() {
  compactors_.emplace_back();
  // Every level has moved one height down, so what the stack gains is the lowest one's capacity.
  if (const int32_t gained = CountedCapacity(LowestActiveLevel()); gained > 0) {
    capacity_ += gained;
  } else {
    GrowSampler();
  }
}

void KLLQuantileCore::GrowSampler() {
  const size_t retired = LowestActiveLevel();
  capacity_ -= CountedCapacity(retired);
  if (sampler_ == nullptr) {
    sampler_ = std::make_unique<KLLSampler>(*this);
  } else {
    sampler_->DoubleCapacity();
  }
  CompactLevel(retired);
}

// Compaction frees a level's buffer, and regrowing it from a single value would cost more than the
// additions themselves.
void KLLQuantileCore::Allocate(Level& level) const {
  constexpr int64_t kLargestFirstBuffer = 128;
  level.reserve(std::clamp<int64_t>(capacity_ - num_items_, 1, kLargestFirstBuffer));
}

void KLLQuantileCore::CompactInto(Level& source, Level& destination) {
  SortValues(absl::MakeSpan(source));
  const size_t offset = Uniform(2);
  const size_t kept = (source.size() + 1 - offset) / 2;
  const size_t start = destination.size();
  destination.resize(start + kept);
  for (size_t i = 0; i < kept; ++i) destination[start + i] = source[2 * i + offset];
  num_items_ -= static_cast<int64_t>(source.size() - kept);
  source = Level();
}

void KLLQuantileCore::CompactLevel(size_t level) {
  if (level + 1 == compactors_.size()) AddLevel();
  CompactInto(compactors_[level], compactors_[level + 1]);
}

// Every scan makes progress: while the stack is full, some level holds at least what it counts for.
// That includes the retired levels, which a merge can fill again and which count for nothing.
absl::Status KLLQuantileCore::CompactIfNeeded() {
  for (size_t level = 0; num_items_ >= capacity_; ++level) {
    if (level == compactors_.size()) level = 0;
    const Level& values = compactors_[level];
    if (!values.empty() && std::ssize(values) >= CountedCapacity(level)) CompactLevel(level);
  }
  return CheckLevelCount();
}

absl::Status KLLQuantileCore::CheckLevelCount() const {
  if (!exceeds_level_limit()) return absl::OkStatus();
  return util::OutOfRangeError(
      absl::StrCat("Exceeded capacity of the KLL aggregator: the resulting sketch would have ",
                   compactors_.size(), " compactors but at most ", kMaxLevels, " are allowed."));
}

}  // namespace dist_proc::aggregation::internal
