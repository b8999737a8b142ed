/*
 * Surrounds the sketch core with the count, the extremes, the value type and the encoding for
 * output. Additions and merges run their checks first and only then touch the members, so refused
 * input changes nothing. The new count is computed up front and handed to NoteValues, which
 * updates count and extremes together. The bool operations call their status twins and log a
 * failure. After a failure inside the core, count and extremes may no longer match the levels.
 */
#include "dist_proc/aggregation/public/kll-quantile.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "absl/log/log.h"
#include "absl/memory/memory.h"
#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/internal/empty_result_iterator.h"
#include "dist_proc/aggregation/internal/kll-state.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"
#include "dist_proc/aggregation/public/value_type.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation {
namespace {

constexpr int64_t kMaxNumValues = std::numeric_limits<int64_t>::max();

absl::Status TooManyValues() {
  return util::OutOfRangeError(
      absl::StrCat("Trying to add an item to a KLL instance whose number of added items already "
                   "reached its maximum value: ",
                   kMaxNumValues));
}

void LogFailure(std::string_view prefix, const absl::Status& status) {
  LOG(ERROR) << prefix << status;
}

// Small enough to be inlined into Add, which the logging statement is not.
bool OkOrLog(std::string_view prefix, const absl::Status& status) {
  if (status.ok()) return true;
  LogFailure(prefix, status);
  return false;
}

}  // namespace

absl::StatusOr<std::unique_ptr<KLLQuantile>> KLLQuantile::Create(const KLLQuantileOptions& options,
                                                                 DefaultOps ops) {
  // ComputeK would refuse a negative k too, but with the message for its range.
  if (options.k < 0) return util::InvalidArgumentError("k must be >= 0");
  ASSIGN_OR_RETURN(const int32_t k, ComputeK(options));
  // The constructor is private, which rules out std::make_unique.
  return absl::WrapUnique(new KLLQuantile(options, k, ops));
}

KLLQuantile::KLLQuantile(const KLLQuantileOptions& options, int32_t k, DefaultOps ops)
    : ops_(ops), encoding_(options.encoding), core_(options.inv_eps, k, options.bit_gen) {
  // Also fills in value_type_, which starts out as 0.
  Reset();
}

// Leaves encoding_ alone, so one raised by a merge outlasts a reset.
void KLLQuantile::Reset() {
  num_values_ = 0;
  core_.Reset();
  ops_.GetValueType(value_type_);
}

bool KLLQuantile::Add(const int64_t& value) { return OkOrLog("", AddWithStatus(value)); }

absl::Status KLLQuantile::AddWithStatus(int64_t value) {
  ASSIGN_OR_RETURN(const int64_t total, CheckedNumValues(1));
  // `total` is stored only after this succeeds, so a failure in the core leaves the count and
  // extremes as they were.
  RETURN_IF_ERROR(core_.Add(value));
  NoteValues(value, value, total);
  return absl::OkStatus();
}

bool KLLQuantile::AddWithWeight(const int64_t& value, int32_t weight) {
  // Reports a weight below 1 as success and logs nothing.
  return weight < 1 || OkOrLog("", AddWithWeightWithStatus(value, weight));
}

absl::Status KLLQuantile::AddWithWeightWithStatus(int64_t value, int32_t weight) {
  // The whole weight counts: 7 with weight 5 raises the count by 5.
  ASSIGN_OR_RETURN(const int64_t total, CheckedNumValues(weight));
  RETURN_IF_ERROR(core_.AddWithWeight(value, weight));
  NoteValues(value, value, total);
  return absl::OkStatus();
}

bool KLLQuantile::MergeFromAggregator(const KLLQuantile& other) {
  return OkOrLog("Error merging from aggregator: ", MergeFromAggregatorWithStatus(other));
}

absl::Status KLLQuantile::MergeFromAggregatorWithStatus(const KLLQuantile& other) {
  ASSIGN_OR_RETURN(const int64_t total, CheckedNumValues(other.num_values_));
  RETURN_IF_ERROR(CheckValueType(other.value_type_, "other"));
  // Comes before the return for an empty `other`, whose encoding counts too.
  encoding_ = std::max(encoding_, other.encoding_);
  // The extremes of an empty sketch can be 0; noting them would turn the minimum of {4, 6} into 0.
  if (other.num_values_ == 0) return absl::OkStatus();

  // If `other` is this very sketch, its count doubles here, so `total` has to be computed
  // beforehand. When the merge below fails, count and extremes have already been raised.
  NoteValues(other.min_, other.max_, total);
  RETURN_IF_ERROR(core_.Merge(other.core_));
  return absl::OkStatus();
}

bool KLLQuantile::MergeFromProto(const AggregatorStateProto& state) {
  return OkOrLog("Error merging from proto: ", MergeFromProtoWithStatus(state));
}

absl::Status KLLQuantile::MergeFromProtoWithStatus(const AggregatorStateProto& state) {
  RETURN_IF_ERROR(CheckValueType(state.value_type(), "serialized"));
  ASSIGN_OR_RETURN(const internal::KllState other, internal::ParseKllState(state));
  ASSIGN_OR_RETURN(const int64_t total, CheckedNumValues(state.num_values()));
  ASSIGN_OR_RETURN(const KLLQuantileOptions options, OptionsFromState(state));
  // This is the first change to the sketch, so the checks on the state all have to stand above it.
  encoding_ = std::max(encoding_, options.encoding);
  if (state.num_values() == 0) return absl::OkStatus();

  NoteValues(other.min, other.max, total);
  // Sampler and levels go in separately, so a failure with the levels leaves the sampler's share
  // merged.
  RETURN_IF_ERROR(core_.MergeSampler(other.sampler));
  RETURN_IF_ERROR(core_.MergeSerializedLevels(other.inv_eps, other.k, other.levels));
  return absl::OkStatus();
}

bool KLLQuantile::SerializeToProto(AggregatorStateProto* state) const {
  return OkOrLog("Error serializing to proto: ", SerializeToProtoWithStatus(state));
}

absl::Status KLLQuantile::SerializeToProtoWithStatus(AggregatorStateProto* state) const {
  if (state == nullptr) return util::InvalidArgumentError("aggregator_state is nullptr");
  state->Clear();
  state->set_type(KLL_QUANTILES);
  state->set_num_values(num_values_);
  SetValueTypeInState(value_type_, *state);

  // Creates the extension even for an empty sketch, since OptionsFromState refuses a state without
  // one.
  KllQuantilesStateProto& sketch = *state->MutableExtension(kll_quantiles_state);
  sketch.set_k(core_.k());
  sketch.set_inv_eps(core_.inv_eps());
  // An empty sketch writes no levels, so a reader takes its encoding for packed.
  if (num_values_ == 0) return absl::OkStatus();

  ops_.SerializeToString(min_, *sketch.mutable_min());
  ops_.SerializeToString(max_, *sketch.mutable_max());
  internal::WriteLevels(core_.levels(), encoding_, sketch);
  internal::WriteSampler(core_.sampler_state(), sketch);
  return absl::OkStatus();
}

int64_t KLLQuantile::MemoryUsage() const { return sizeof(*this) + core_.HeapUsage(); }

std::unique_ptr<AggregatorResultIterator<int64_t>> KLLQuantile::NewResultIterator() {
  return std::make_unique<internal::EmptyResultIterator<int64_t>>();
}

const EmptyResult& KLLQuantile::Result() {
  // Being static, it stays valid even after the sketch is gone.
  static constexpr EmptyResult kResult;
  return kResult;
}

absl::StatusOr<int64_t> KLLQuantile::CheckedNumValues(int64_t added) const {
  // Compares with the room left, because the sum itself could overflow: with room for 3 more, 3
  // pass and 4 fail.
  if (added > kMaxNumValues - num_values_) return TooManyValues();
  return num_values_ + added;
}

absl::Status KLLQuantile::CheckValueType(int32_t other_value_type, std::string_view other) const {
  if (other_value_type == value_type_) return absl::OkStatus();
  return util::InvalidArgumentError(
      absl::StrCat("ValueOps in this and the ", other,
                   " aggregator must be compatible. Instead, this aggregator has value type ",
                   ValueTypeName(value_type_), ", while the ", other, " aggregator has value type ",
                   ValueTypeName(other_value_type)));
}

void KLLQuantile::NoteValues(int64_t min, int64_t max, int64_t total) {
  // Both tests need the old count, so num_values_ is set last. At 0 the stored extremes are
  // ignored: a first value of 7 gives a minimum of 7, not std::min(0, 7).
  min_ = num_values_ == 0 ? min : std::min(min_, min);
  max_ = num_values_ == 0 ? max : std::max(max_, max);
  num_values_ = total;
}

}  // namespace dist_proc::aggregation
