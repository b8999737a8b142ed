/*
 * Checks that states written by WriteLevels and WriteSampler read back through ParseKllState, and
 * that malformed ones are refused with the exact message. Most states come from MakeKllState,
 * which takes a count and some fields in text form; the tables of cases then vary only those.
 * Because whole statuses are compared, the cases also pin the order in which ParseKllState makes
 * its checks. The weight tests sit on both sides of each limit, so a change from `>` to `>=` there
 * would show.
 */
#include "dist_proc/aggregation/internal/kll-state.h"

#include <limits>
#include <string>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "dist_proc/aggregation/internal/kll-level-coding.h"
#include "dist_proc/aggregation/internal/kll-testing.h"
#include "dist_proc/aggregation/public/kll-options.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation::internal {
namespace {

using Compactor = KllQuantilesStateProto::Compactor;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

absl::Status StatusOf(const AggregatorStateProto& state) { return ParseKllState(state).status(); }

TEST(KllState, EveryEncodingReadsBackSorted) {
  // The values weigh 7 * 2 + 2 * 4 = 22, and the sampler adds 1. That is the count of 23 used
  // below, so the weight check has nothing to object to.
  const Levels levels = {{}, {9, 3, 4, 3, 4, 3, 4}, {7, -2}};
  const KLLSamplerState sampler = {.sampled_item = 11, .weight = 1, .log_capacity = 1};
  constexpr struct {
    // The member expected for level 1, where 3 and 4 repeat. The other one is for level 0, which
    // is empty and so has no runs to write.
    int32_t encoding;
    Compactor::CompactorValuesCase with_repeats;
    Compactor::CompactorValuesCase without;
  } kCases[] = {
      {0, Compactor::kOtherValues, Compactor::kOtherValues},
      {1, Compactor::kPackedValues, Compactor::kPackedValues},
      {2, Compactor::kDiffEncodedPackedValues, Compactor::kDiffEncodedPackedValues},
      {3, Compactor::kDeltaRunLengthEncodedValues,
       Compactor::kDiffEncodedPackedValuesWithRlePreference},
      {4, Compactor::kOtherValues, Compactor::kOtherValues},
  };
  // Encodings 0 and 4 are not among the named ones and fall back to other_values.
  for (const auto& [encoding, with_repeats, without] : kCases) {
    SCOPED_TRACE(encoding);
    AggregatorStateProto state = MakeKllState(23, "k: 7 inv_eps: 9");
    KllQuantilesStateProto& sketch = *state.MutableExtension(kll_quantiles_state);
    WriteLevels(levels, encoding, sketch);
    WriteSampler(sampler, sketch);
    EXPECT_EQ(sketch.compactors(0).compactor_values_case(), without);
    EXPECT_EQ(sketch.compactors(1).compactor_values_case(), with_repeats);

    const absl::StatusOr<KllState> read = ParseKllState(state);
    ASSERT_EQ(read.status(), absl::OkStatus());
    // Level 1 was written from an unsorted level, so its order here comes from WriteLevels.
    EXPECT_EQ(read->levels, (Levels{{}, {3, 3, 3, 4, 4, 4, 9}, {-2, 7}}));
    EXPECT_EQ(read->sampler, sampler);
    EXPECT_EQ(read->k, 7);
    EXPECT_EQ(read->inv_eps, 9);
    // The message claims 5 for both.
    EXPECT_EQ(read->min, -2);
    // The largest value in the levels is 9; the 11 comes from the sampled item.
    EXPECT_EQ(read->max, 11);
  }
}

// The same level is written with a limit of 12 and of 16, and has to read back either way. Were
// the limit ignored, the state for k 3 would be refused by its own reader.
TEST(KllState, WritesRunsOnlyAsLongAsItsKReadsThem) {
  for (const int32_t k : {3, 4}) {
    AggregatorStateProto state = MakeKllState(14, absl::StrCat("k: ", k));
    KllQuantilesStateProto& sketch = *state.MutableExtension(kll_quantiles_state);
    WriteLevels({Level(14, 5)}, kKllEncodingRunLength, sketch);
    // A run of 13 after the first value, which k 3 limits to 12.
    EXPECT_EQ(sketch.compactors(0).compactor_values_case(),
              k == 3 ? Compactor::kDiffEncodedPackedValuesWithRlePreference
                     : Compactor::kDeltaRunLengthEncodedValues);
    // Has to be fatal, since the next line dereferences the result.
    ASSERT_EQ(StatusOf(state), absl::OkStatus());
    EXPECT_EQ(ParseKllState(state)->levels, Levels{Level(14, 5)});
  }
}

TEST(KllState, AnIdleSamplerWritesOnlyItsSize) {
  KllQuantilesStateProto sketch;
  // The 8 stands for an item left from an earlier round, which must not reach the message.
  WriteSampler({.sampled_item = 8, .weight = 0, .log_capacity = 2}, sketch);
  EXPECT_EQ(sketch.ShortDebugString(), "sampler { log_capacity: 2 }");
}

TEST(KllState, RefusesBadFields) {
  // The sampler is read after the levels, and levels without any value are refused. The sampler
  // cases therefore start with a good level to get that far.
  const std::string level = kLevelOfOneValue;
  // Where a case has two bad fields, the message shows which is checked first: inv_eps before k,
  // and min before max.
  const struct {
    std::string fields;
    const char* message;
  } kCases[] = {
      {"inv_eps: 0 k: 2",
       "Invalid approximation precision (epsilon) found in proto. inv_eps found in proto: 0 but "
       "inv_eps needs to be >= 1."},
      {"k: 2", "Provided k:2 but k needs to be >= 3 and <= 536870908."},
      {R"(min: "\1\2" max: "")", "Error while parsing min."},
      {R"(max: "")", "Error while parsing max."},
      {EmptyLevels(62) + level, "Expected at most 62 compactor levels in proto but found 63"},
      {R"(compactors { packed_values: "\200" })",
       "Error while parsing packed_values in compactors."},
      {R"(compactors { diff_encoded_packed_values: "\200" })",
       "Error while parsing diff_encoded_packed_values in compactors."},
      {R"(compactors { diff_encoded_packed_values_with_rle_preference: "\200" })",
       "Error while parsing diff_encoded_packed_values in compactors."},
      {R"(compactors { other_values { values: "" } })",
       "Error while parsing other_values in compactors."},
      {R"(k: 3 compactors { delta_run_length_encoded_values: "\5\0\30" })",
       "invalid length=13 at position=1"},
      {level + "compactors {}", "Unsupported compactor encountered."},
      {EmptyLevels(2),
       "All compactors in the provided proto are empty but num_values was: 3. Expected num_values "
       "to be 0."},
      {level + "sampler { sampled_weight: 1 log_capacity: 1 }",
       "Sampler has no sampled item but sampled_weight is set."},
      {level + R"(sampler { sampled_item: "" })", "Error while parsing sampled item."},
      {level + R"(sampler { sampled_item: "\1" sampled_weight: 1 })",
       "Sampler is not initialized but sampled_weight is not zero."},
      {level + "sampler { log_capacity: 63 }",
       "Invalid sampler log capacity. Must be in [0, 62] but was 63"},
      {level + "sampler { log_capacity: -1 }",
       "Invalid sampler log capacity. Must be in [0, 62] but was -1"},
      {level + R"(sampler { sampled_item: "\1" sampled_weight: 9 log_capacity: 3 })",
       "Invalid sampler weight. Must be in [0, 8] but was 9"},
      {level + R"(sampler { sampled_item: "\1" sampled_weight: -1 log_capacity: 3 })",
       "Invalid sampler weight. Must be in [0, 8] but was -1"},
  };
  for (const auto& [fields, message] : kCases) {
    EXPECT_EQ(StatusOf(MakeKllState(3, fields)), absl::InvalidArgumentError(message));
  }
}

// Returns the field for a level of `count` equal values, in a handful of bytes.
std::string LevelOfOneRun(int64_t count) {
  const std::string bytes = EncodePacked({5, 0, 2 * (count - 2)});
  return absl::StrCat("compactors { delta_run_length_encoded_values: '", absl::CEscape(bytes),
                      "' } ");
}

TEST(KllState, RefusesValuesThatWeighMoreThanTwiceOrLessThanHalfTheirCount) {
  // On its own this weighs 1, and behind n empty levels it weighs 2^n.
  const std::string level = kLevelOfOneValue;
  // Brings a weight of 8, so together with `level` it makes 9. That is at most twice 5 but more
  // than twice 4, and twice 9 covers a count of 17 but not of 19.
  const std::string sampler = R"(sampler { sampled_item: "\1" sampled_weight: 8 log_capacity: 3 })";
  enum Weight { kAccepted, kHeavy, kLight };
  // In the last four cases a value weighs 2^61, and twice kMax is 2^64 - 2. Seven values stay
  // below that, while eight weigh 2^64 and exceed it. Two values, doubled, give 2^63 and just
  // cover kMax; one gives 2^62 and does not. In 64 bits the sum for eight would wrap to 0 and look
  // too light instead of too heavy.
  const struct {
    int64_t num_values;
    std::string fields;
    Weight weight;
  } kCases[] = {
      {1, level, kAccepted},
      // Three values compacted with their weight rounded up.
      {3, EmptyLevels(1) + R"(compactors { packed_values: "\5\5" })", kAccepted},
      {2, EmptyLevels(2) + level, kAccepted},
      {1, EmptyLevels(2) + level, kHeavy},
      {5, level + sampler, kAccepted},
      {4, level + sampler, kHeavy},
      // Values that the sampler hands on weigh 8.
      {4, EmptyLevels(3) + level + "sampler { log_capacity: 3 }", kAccepted},
      {3, EmptyLevels(3) + level + "sampler { log_capacity: 3 }", kHeavy},
      {1, EmptyLevels(40) + level, kHeavy},
      // One value that claims to stand for many.
      {2, level, kAccepted},
      {3, level, kLight},
      {1000, level, kLight},
      {16, EmptyLevels(3) + level, kAccepted},
      {17, EmptyLevels(3) + level, kLight},
      {17, level + sampler, kAccepted},
      {19, level + sampler, kLight},
      // Weights beyond 64 bits.
      {kMax, EmptyLevels(61) + R"(compactors { packed_values: "\5\5\5\5\5\5\5" })", kAccepted},
      {kMax, EmptyLevels(61) + R"(compactors { packed_values: "\5\5\5\5\5\5\5\5" })", kHeavy},
      {kMax, EmptyLevels(61) + R"(compactors { packed_values: "\5\5" })", kAccepted},
      {kMax, EmptyLevels(61) + level, kLight},
  };
  for (const auto& [num_values, fields, weight] : kCases) {
    // Not used for kAccepted, where an OK status is expected.
    const std::string text = absl::StrCat("The values in the provided proto weigh ",
                                          weight == kHeavy ? "more than twice" : "less than half",
                                          " num_values, which was: ", num_values);
    EXPECT_EQ(StatusOf(MakeKllState(num_values, fields)),
              weight == kAccepted ? absl::OkStatus() : absl::InvalidArgumentError(text))
        << num_values << " " << fields;
  }
}

// A state that holds nothing is not read any further, as its values would not be merged.
TEST(KllState, RefusesValuesThatCountForNothing) {
  // Bad parameters pass here because they are never looked at, and so does a sampler with only a
  // capacity. Bytes that cannot be decoded still count as something held, and so does a sampled
  // weight without an item.
  const struct {
    std::string fields;
    bool accepted;
  } kCases[] = {
      {"", true},
      {"k: 2 inv_eps: 0", true},
      {EmptyLevels(2) + "compactors { other_values {} }", true},
      {R"(compactors { delta_run_length_encoded_values: "" } sampler { log_capacity: 3 })", true},
      {kLevelOfOneValue, false},
      {LevelOfOneRun(1000), false},
      {R"(compactors { diff_encoded_packed_values: "\200" })", false},
      {R"(compactors { other_values { values: "" } })", false},
      {R"(sampler { sampled_item: "\1" sampled_weight: 1 log_capacity: 1 })", false},
      {"sampler { sampled_weight: 1 }", false},
  };
  for (const auto& [fields, accepted] : kCases) {
    EXPECT_EQ(StatusOf(MakeKllState(0, fields)),
              accepted
                  ? absl::OkStatus()
                  : absl::InvalidArgumentError("Values found in a proto whose num_values was 0."))
        << fields;
  }
}

// The faults pile up, and each new one is reported in place of those before it. This fixes the
// order of the checks: the type first, then the count, then min, then max.
TEST(KllState, RefusesMissingPartsAndANegativeCount) {
  AggregatorStateProto state = MakeKllState(1, kLevelOfOneValue);
  state.MutableExtension(kll_quantiles_state)->clear_max();
  EXPECT_EQ(StatusOf(state), absl::InvalidArgumentError("No max in non-empty proto."));
  state.MutableExtension(kll_quantiles_state)->clear_min();
  EXPECT_EQ(StatusOf(state), absl::InvalidArgumentError("No min found in non-empty proto."));
  state.set_num_values(-4);
  EXPECT_EQ(StatusOf(state),
            absl::InvalidArgumentError("Invalid num_values found in proto. Expected num_values to "
                                       "be non-negative but found: -4"));

  const absl::Status no_state = absl::InvalidArgumentError("No kll quantiles state in proto.");
  state.set_type(VARIANCE);
  EXPECT_EQ(StatusOf(state), no_state);
  // With the type restored, the absent extension is the only reason left to give the same error.
  state.set_type(KLL_QUANTILES);
  state.ClearExtension(kll_quantiles_state);
  EXPECT_EQ(StatusOf(state), no_state);
}

TEST(KllState, LimitsTheValuesOfAllLevelsTogether) {
  // Two of these hold exactly kMaxValuesInState values. In levels 0 and 1 they weigh 2^23 + 2^24,
  // which lies between half and twice kCount, so only the number of values decides.
  const std::string half = LevelOfOneRun(kMaxValuesInState / 2);
  // The largest valid k allows runs of 2147483632 values. Even the level of two billion below
  // stays within that, so it is refused for the total and not for the length of its run.
  const std::string large_k = "k: 536870908 ";
  constexpr int64_t kCount = 2 * kMaxValuesInState;
  EXPECT_EQ(StatusOf(MakeKllState(kCount, large_k + half + half)), absl::OkStatus());

  const absl::Status too_many = absl::InvalidArgumentError(
      "Expected at most 16777216 values in the compactors but found more.");
  // A single value more is enough to be refused.
  EXPECT_EQ(StatusOf(MakeKllState(kCount, large_k + half + half + kLevelOfOneValue)), too_many);
  EXPECT_EQ(StatusOf(MakeKllState(kCount, large_k + LevelOfOneRun(2'000'000'000))), too_many);
}

}  // namespace
}  // namespace dist_proc::aggregation::internal
