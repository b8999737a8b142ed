/*
 * Turns a serialized sketch into a checked KllState, and levels and a sampler back into message
 * fields. ParseKllState runs its checks in an order that later steps build on: the parameters come
 * before the levels, whose run limit is derived from k, and sizes are counted before anything is
 * decoded. The weight check comes after the level count and the sampler have been bounded, because
 * it shifts by both. Last, min and max are widened to what was really read. In the other
 * direction, WriteLevels takes the run limit from the k in the message it fills, so the caller has
 * to set that first.
 */
#include "dist_proc/aggregation/internal/kll-state.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "absl/algorithm/container.h"
#include "absl/numeric/int128.h"
#include "absl/strings/str_cat.h"
#include "absl/types/span.h"
#include "dist_proc/aggregation/internal/kll-level-coding.h"
#include "dist_proc/aggregation/internal/sort_values.h"
#include "dist_proc/aggregation/public/kll-options.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace dist_proc::aggregation::internal {
namespace {

using Compactor = KllQuantilesStateProto::Compactor;

// The longest run that a level may hold, shared by reader and writer so that they agree: a k of 3
// gives 12, and a k of 4 gives 16.
int64_t RunLimit(const KllQuantilesStateProto& sketch) { return int64_t{4} * sketch.k(); }

// ParseKllState has dealt with a count of 0 before this. Refusing a negative one here is what lets
// CheckWeight cast the count to unsigned.
absl::Status CheckParameters(int64_t num_values, const KllQuantilesStateProto& sketch) {
  if (num_values < 0) {
    return util::InvalidArgumentError(absl::StrCat(
        "Invalid num_values found in proto. Expected num_values to be non-negative but found: ",
        num_values));
  }
  if (sketch.inv_eps() < 1) {
    return util::InvalidArgumentError(absl::StrCat(
        "Invalid approximation precision (epsilon) found in proto. inv_eps found in proto: ",
        sketch.inv_eps(), " but inv_eps needs to be >= 1."));
  }
  return ValidateK(sketch.k());
}

absl::StatusOr<int64_t> ParseValue(std::string_view bytes, std::string_view name) {
  if (const std::optional<int64_t> value = DecodeValue(bytes)) return *value;
  return util::InvalidArgumentError(absl::StrCat("Error while parsing ", name, "."));
}

// At most one of the members is set, and the others read as empty.
int64_t CountValues(const Compactor& compactor, int64_t run_limit) {
  return CountVarints(compactor.packed_values()) +
         CountVarints(compactor.diff_encoded_packed_values()) +
         CountVarints(compactor.diff_encoded_packed_values_with_rle_preference()) +
         CountRunLength(compactor.delta_run_length_encoded_values(), run_limit) +
         compactor.other_values().values_size();
}

// Works on the encoded levels, before ParseLevel makes room for any of their values.
absl::Status CheckSize(const KllQuantilesStateProto& sketch) {
  // CheckWeight shifts by the level's index, so this bound also keeps its sum within 128 bits:
  // 2^24 values at level 61 weigh 2^85.
  if (static_cast<size_t>(sketch.compactors_size()) > kMaxLevels) {
    return util::InvalidArgumentError(absl::StrCat("Expected at most ", kMaxLevels,
                                                   " compactor levels in proto but found ",
                                                   sketch.compactors_size()));
  }
  int64_t count = 0;
  for (const Compactor& compactor : sketch.compactors()) {
    count += CountValues(compactor, RunLimit(sketch));
    // Tested after each compactor, so that counting stops at the first one that goes over. A total
    // of exactly kMaxValuesInState passes.
    if (count > kMaxValuesInState) {
      return util::InvalidArgumentError(absl::StrCat("Expected at most ", kMaxValuesInState,
                                                     " values in the compactors but found more."));
    }
  }
  return absl::OkStatus();
}

absl::Status CheckDecoded(bool decoded, std::string_view member) {
  if (decoded) return absl::OkStatus();
  return util::InvalidArgumentError(
      absl::StrCat("Error while parsing ", member, " in compactors."));
}

absl::Status ParseLevel(const Compactor& compactor, int64_t run_limit, Level& level) {
  switch (compactor.compactor_values_case()) {
    case Compactor::kPackedValues:
      return CheckDecoded(DecodePacked(compactor.packed_values(), level), "packed_values");
    case Compactor::kDiffEncodedPackedValues:
      return CheckDecoded(DecodeDiff(compactor.diff_encoded_packed_values(), level),
                          "diff_encoded_packed_values");
    case Compactor::kOtherValues:
      return CheckDecoded(DecodeNonPackable(compactor.other_values(), level), "other_values");
    // This decoder returns a status of its own, which tells the position of a bad run, so it
    // bypasses CheckDecoded.
    case Compactor::kDeltaRunLengthEncodedValues:
      return DecodeRunLength(compactor.delta_run_length_encoded_values(), run_limit, level);
    // The same coding as kDiffEncodedPackedValues. WriteLevel picks this member when runs were
    // asked for but do not suit the level.
    case Compactor::kDiffEncodedPackedValuesWithRlePreference:
      return CheckDecoded(
          DecodeDiff(compactor.diff_encoded_packed_values_with_rle_preference(), level),
          "diff_encoded_packed_values");
    // Also reached by a compactor with no member set. Even an empty level has to say which
    // encoding it uses, as WriteLevel does.
    default:
      return util::InvalidArgumentError("Unsupported compactor encountered.");
  }
}

// `num_values` serves only for the error message.
absl::StatusOr<Levels> ParseLevels(int64_t num_values, const KllQuantilesStateProto& sketch) {
  RETURN_IF_ERROR(CheckSize(sketch));
  Levels levels;
  for (const Compactor& compactor : sketch.compactors()) {
    // The position in the message is the level, and with it the weight of the values, so empty
    // compactors have to keep their place.
    RETURN_IF_ERROR(ParseLevel(compactor, RunLimit(sketch), levels.emplace_back()));
  }
  // Also true if there are no compactors at all. A sampled item does not make up for it: at least
  // one level needs a value.
  if (std::ranges::all_of(levels, std::ranges::empty)) {
    return util::InvalidArgumentError(absl::StrCat(
        "All compactors in the provided proto are empty but num_values was: ", num_values,
        ". Expected num_values to be 0."));
  }
  return levels;
}

// Without a sampler in the message the fields read as zeros, which pass and give the default
// KLLSamplerState.
absl::StatusOr<KLLSamplerState> ParseSampler(const KllQuantilesStateProto::Sampler& message) {
  KLLSamplerState sampler = {.weight = message.sampled_weight(),
                             .log_capacity = message.log_capacity()};
  // An item that is present has to be readable even if its weight is 0.
  if (message.has_sampled_item()) {
    ASSIGN_OR_RETURN(sampler.sampled_item, ParseValue(message.sampled_item(), "sampled item"));
  } else if (sampler.weight != 0) {
    return util::InvalidArgumentError("Sampler has no sampled item but sampled_weight is set.");
  }
  // Needed before CheckWeight, which casts the weight to unsigned and shifts by log_capacity.
  RETURN_IF_ERROR(ValidateSampler(sampler.log_capacity, sampler.weight));
  return sampler;
}

// Compacting an odd number of values rounds their weight up or down by one value's, so a sound
// sketch can weigh more or less than it counts, by a drift that is small for any k but the
// smallest. Twice its count would give phantom values more weight than the real ones. So would a
// sampler whose values weigh that much, since merging it lifts the values of the sketch merged into
// to its level. Half its count would leave the values that are missing to the others: a sketch of
// one value that claims a thousand would move every quantile of what it is merged into. The
// recorder's own sketches, of a k of 16 or more, were seen to weigh from 0.82 to 1.25 times their
// count, also after fifty generations of merging the exports of one into the next.
absl::Status CheckWeight(int64_t num_values, const KllState& state) {
  absl::uint128 weight = static_cast<uint64_t>(state.sampler.weight);
  for (size_t level = 0; level < state.levels.size(); ++level) {
    // A value at level n stands for 2^n values. Eight values at level 61 already weigh 2^64, hence
    // the 128 bits.
    weight += absl::uint128(state.levels[level].size()) << level;
  }
  const absl::uint128 count = static_cast<uint64_t>(num_values);
  const absl::uint128 sampled = absl::uint128(1) << state.sampler.log_capacity;
  if (weight > 2 * count || (state.sampler.log_capacity != 0 && sampled > 2 * count)) {
    return util::InvalidArgumentError(absl::StrCat(
        "The values in the provided proto weigh more than twice num_values, which was: ",
        num_values));
  }
  // Doubling the weight avoids the rounding of a halved count: a single value may stand for 2, as
  // 2 < 2 is false, but not for 3.
  if (2 * weight < count) {
    return util::InvalidArgumentError(absl::StrCat(
        "The values in the provided proto weigh less than half num_values, which was: ",
        num_values));
  }
  return absl::OkStatus();
}

// Whether any compactor or the sampler has something in it, whether or not it can be read.
bool HoldsAnything(const KllQuantilesStateProto& sketch) {
  const auto holds = [](const Compactor& compactor) {
    return !compactor.packed_values().empty() || !compactor.diff_encoded_packed_values().empty() ||
           !compactor.diff_encoded_packed_values_with_rle_preference().empty() ||
           !compactor.delta_run_length_encoded_values().empty() ||
           compactor.other_values().values_size() > 0;
  };
  // A log_capacity on its own does not count, since an idle sampler holds no value.
  return absl::c_any_of(sketch.compactors(), holds) || sketch.sampler().has_sampled_item() ||
         sketch.sampler().sampled_weight() != 0;
}

// Only ever widens the range.
void Enclose(int64_t value, KllState& state) {
  state.min = std::min(state.min, value);
  state.max = std::max(state.max, value);
}

// Encodings other than packed, diff and run length end up in other_values. Run length is a
// preference: a level that SuitRunLength turns down is written as differences, under a member of
// its own.
void WriteLevel(absl::Span<const int64_t> sorted, int32_t encoding, int64_t run_limit,
                Compactor& compactor) {
  if (encoding == kKllEncodingPacked) {
    compactor.set_packed_values(EncodePacked(sorted));
  } else if (encoding == kKllEncodingDiff) {
    compactor.set_diff_encoded_packed_values(EncodeDiff(sorted));
  } else if (encoding != kKllEncodingRunLength) {
    *compactor.mutable_other_values() = EncodeNonPackable(sorted);
  } else if (SuitRunLength(sorted, run_limit)) {
    compactor.set_delta_run_length_encoded_values(EncodeRunLength(sorted));
  } else {
    compactor.set_diff_encoded_packed_values_with_rle_preference(EncodeDiff(sorted));
  }
}

}  // namespace

absl::StatusOr<KllState> ParseKllState(const AggregatorStateProto& state) {
  if (state.type() != KLL_QUANTILES || !state.HasExtension(kll_quantiles_state)) {
    return util::InvalidArgumentError("No kll quantiles state in proto.");
  }
  KllState result;
  const KllQuantilesStateProto& sketch = state.GetExtension(kll_quantiles_state);
  if (state.num_values() == 0) {
    if (!HoldsAnything(sketch)) return result;
    return util::InvalidArgumentError("Values found in a proto whose num_values was 0.");
  }

  // Beyond this point k is valid, and RunLimit may be derived from it.
  RETURN_IF_ERROR(CheckParameters(state.num_values(), sketch));
  result.inv_eps = sketch.inv_eps();
  result.k = sketch.k();

  if (!sketch.has_min()) return util::InvalidArgumentError("No min found in non-empty proto.");
  if (!sketch.has_max()) return util::InvalidArgumentError("No max in non-empty proto.");
  ASSIGN_OR_RETURN(result.min, ParseValue(sketch.min(), "min"));
  ASSIGN_OR_RETURN(result.max, ParseValue(sketch.max(), "max"));
  ASSIGN_OR_RETURN(result.levels, ParseLevels(state.num_values(), sketch));
  ASSIGN_OR_RETURN(result.sampler, ParseSampler(sketch.sampler()));
  RETURN_IF_ERROR(CheckWeight(state.num_values(), result));

  // The claimed min and max are kept where they lie further out, since compaction may have dropped
  // the extreme values themselves. Where a value lies outside them, they give way: a claim of 5
  // for both, with values from -2 to 9, becomes -2 and 9.
  for (const Level& level : result.levels) {
    for (const int64_t value : level) Enclose(value, result);
  }
  // Without this condition the default item of 0 would be taken for a value and could pull min or
  // max to 0.
  if (sketch.sampler().has_sampled_item()) Enclose(result.sampler.sampled_item, result);
  return result;
}

// A log_capacity of 0 stands for no sampler, so it allows no weight. Otherwise the weight may go
// up to and including the capacity: 8 passes for a log_capacity of 3, and 9 does not.
absl::Status ValidateSampler(int64_t log_capacity, int64_t weight) {
  if (log_capacity == 0 && weight != 0) {
    return util::InvalidArgumentError("Sampler is not initialized but sampled_weight is not zero.");
  }
  if (log_capacity < 0 || log_capacity > 62) {
    return util::InvalidArgumentError(
        absl::StrCat("Invalid sampler log capacity. Must be in [0, 62] but was ", log_capacity));
  }
  // The range check has to come first: 62 is the largest shift that leaves a positive int64_t.
  const int64_t capacity = int64_t{1} << log_capacity;
  if (weight < 0 || weight > capacity) {
    return util::InvalidArgumentError(
        absl::StrCat("Invalid sampler weight. Must be in [0, ", capacity, "] but was ", weight));
  }
  return absl::OkStatus();
}

void WriteLevels(const Levels& levels, int32_t encoding, KllQuantilesStateProto& sketch) {
  Level sorted;
  for (const Level& level : levels) {
    // The levels are const and may be in any order, so a copy is sorted. Using one buffer for all
    // of them lets its storage be reused.
    sorted = level;
    SortValues(absl::MakeSpan(sorted));
    WriteLevel(sorted, encoding, RunLimit(sketch), *sketch.add_compactors());
  }
}

void WriteSampler(const KLLSamplerState& sampler, KllQuantilesStateProto& sketch) {
  if (sampler.log_capacity == 0) return;
  KllQuantilesStateProto::Sampler& message = *sketch.mutable_sampler();
  // With no weight gathered, the item is a leftover from before the last flush. Written out, it
  // would widen the min and max of whoever reads the state.
  if (sampler.weight != 0) {
    message.set_sampled_item(EncodeValue(sampler.sampled_item));
    message.set_sampled_weight(sampler.weight);
  }
  // Written for an idle sampler too, so that the reader still learns its capacity.
  message.set_log_capacity(sampler.log_capacity);
}

}  // namespace dist_proc::aggregation::internal
