/*
 * Tests the sketch mainly through its serialized state: HexOf compares whole states byte for byte,
 * and ContentsOf parses them to look at single parts. The first tests cover single operations,
 * refusals and the limits on count and levels, with hand-written states to reach weights that no
 * loop of additions could. The accuracy tests sketch a million values from several distributions,
 * whole and in merged parts, and measure how far the percentiles stray. Their generator has a
 * fixed seed, so a run can be repeated.
 */
#include "dist_proc/aggregation/public/kll-quantile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "absl/strings/escaping.h"
#include "base/log_recorder.h"
#include "dist_proc/aggregation/internal/kll-state.h"
#include "dist_proc/aggregation/internal/kll-testing.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation {
namespace {

using internal::EmptyLevels;
using internal::kLevelOfOneValue;
using internal::KllState;
using internal::MakeKllState;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using Values = std::vector<int64_t>;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Each addition must succeed, and value() ends the test program if the options are refused.
std::unique_ptr<KLLQuantile> SketchOf(absl::Span<const int64_t> values,
                                      const KLLQuantileOptions& options = {}) {
  std::unique_ptr<KLLQuantile> sketch = KLLQuantile::Create(options).value();
  for (const int64_t value : values) EXPECT_TRUE(sketch->Add(value));
  return sketch;
}

AggregatorStateProto StateOf(const KLLQuantile& sketch) {
  AggregatorStateProto state;
  EXPECT_TRUE(sketch.SerializeToProto(&state));
  return state;
}

// Hex keeps the binary state readable in a failure message.
std::string HexOf(const KLLQuantile& sketch) {
  return absl::BytesToHexString(StateOf(sketch).SerializeAsString());
}

KllState ContentsOf(const KLLQuantile& sketch) {
  return internal::ParseKllState(StateOf(sketch)).value();
}

// The bracket closes the prefix of the log line, so `start` has to be where the message itself
// begins.
auto LoggedError(const std::string& start) {
  return AllOf(testing::StartsWith("ERROR "), testing::HasSubstr("] " + start));
}

TEST(KLLQuantile, WritesTheKnownBytes) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({3, 1, 2});
  EXPECT_EQ(HexOf(*sketch), "0871100320048a071308802010e8071a01012201032a050a03010203");
  sketch->Reset();
  EXPECT_EQ(HexOf(*sketch), "0871100020048a070608802010e807");
  EXPECT_EQ(sketch->SerializeToProtoWithStatus(nullptr),
            absl::InvalidArgumentError("aggregator_state is nullptr"));
}

TEST(KLLQuantile, CountsWeightsAndIgnoresThoseBelowOne) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({});
  // Had 1 or 99 been noted, they would show up as the extremes below.
  EXPECT_TRUE(sketch->AddWithWeight(1, 0));
  EXPECT_TRUE(sketch->AddWithWeight(99, -3));
  EXPECT_TRUE(sketch->AddWithWeight(7, 5));
  EXPECT_EQ(StateOf(*sketch).num_values(), 5);
  EXPECT_EQ(ContentsOf(*sketch).min, 7);
  EXPECT_EQ(ContentsOf(*sketch).max, 7);
}

TEST(KLLQuantile, MergingAnEmptySketchOnlyRaisesTheEncoding) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({4, 6});
  // The empty sketch's k of 3 must not be taken over: the expected sketch has the default k.
  EXPECT_TRUE(sketch->MergeFromAggregator(*SketchOf({}, {.k = 3, .encoding = 2})));
  EXPECT_EQ(HexOf(*sketch), HexOf(*SketchOf({4, 6}, {.encoding = 2})));
  // The count is 0, but the one level names the run-length encoding, which raises 2 to 3. The next
  // state has no levels, so it counts as packed and must not lower that again.
  EXPECT_TRUE(sketch->MergeFromProto(
      MakeKllState(0, R"(compactors { delta_run_length_encoded_values: "" })")));
  EXPECT_TRUE(sketch->MergeFromProto(MakeKllState(0, "")));
  EXPECT_EQ(HexOf(*sketch), HexOf(*SketchOf({4, 6}, {.encoding = 3})));
}

TEST(KLLQuantile, MergesWithItself) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({1, 2});
  // Source and target are the same object, so the merge reads what it is changing. Each value must
  // still end up exactly twice.
  EXPECT_TRUE(sketch->MergeFromAggregator(*sketch));
  EXPECT_EQ(HexOf(*sketch), HexOf(*SketchOf({1, 1, 2, 2})));
}

TEST(KLLQuantile, RefusesAnotherValueType) {
  base::ScopedLogRecorder log;
  // The state lacks a sketch as well, but the value type is checked first and decides the message.
  EXPECT_FALSE(SketchOf({})->MergeFromProto(AggregatorStateProto()));
  EXPECT_THAT(log.Take(),
              ElementsAre(LoggedError(
                  "Error merging from proto: INVALID_ARGUMENT: ValueOps in this and the "
                  "serialized aggregator must be compatible. Instead, this aggregator has "
                  "value type DefaultOpsType::INT64, while the serialized aggregator has "
                  "value type UNKNOWN")));
}

TEST(KLLQuantile, RefusesToOverflowItsCount) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({1});
  // Two values on the top level weigh about as much.
  const std::string heavy_level = EmptyLevels(61) + R"(compactors { packed_values: "\5\5" })";
  // Brings the count from 1 to exactly kMax, which is still allowed; from here one more value is
  // too many.
  ASSERT_TRUE(sketch->MergeFromProto(MakeKllState(kMax - 1, heavy_level)));
  const std::string before = HexOf(*sketch);

  const absl::Status full = absl::OutOfRangeError(
      "Trying to add an item to a KLL instance whose number of added items already reached its "
      "maximum value: 9223372036854775807");
  EXPECT_EQ(sketch->MergeFromProtoWithStatus(MakeKllState(1, kLevelOfOneValue)), full);
  // The refused sketch has a higher encoding, so the comparison of bytes at the end would show it
  // if the encoding were raised before the count is checked.
  EXPECT_EQ(sketch->MergeFromAggregatorWithStatus(*SketchOf({9}, {.encoding = 2})), full);
  base::ScopedLogRecorder log;
  EXPECT_FALSE(sketch->Add(9));
  EXPECT_FALSE(sketch->AddWithWeight(9, 2));
  // Add and AddWithWeight log the bare status, without a prefix like that of the merges.
  EXPECT_THAT(log.Take(), AllOf(SizeIs(2), Each(LoggedError(full.ToString()))));
  EXPECT_EQ(HexOf(*sketch), before);
}

TEST(KLLQuantile, WritesWhatItReadsOnceAMergeHasLoweredK) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf(Values(100, 5));
  // One value on level 0 and one on level 1, which weighs 2, make up the count of 3. It takes more
  // than one level for the lower k to be taken over.
  const char kTwoRunLengthLevels[] = R"(k: 3 compactors { delta_run_length_encoded_values: "\5" }
                                        compactors { delta_run_length_encoded_values: "\5" })";
  ASSERT_TRUE(sketch->MergeFromProto(MakeKllState(3, kTwoRunLengthLevels)));

  const absl::StatusOr<KllState> contents = internal::ParseKllState(StateOf(*sketch));
  ASSERT_EQ(contents.status(), absl::OkStatus());
  EXPECT_EQ(contents->k, 3);
  // Longer than the runs that k 3 allows.
  ASSERT_THAT(contents->levels, SizeIs(2));
  EXPECT_THAT(contents->levels[1], AllOf(SizeIs(testing::Gt(12)), Each(5)));
}

TEST(KLLQuantile, KeepsFailingOnceItHasTooManyLevels) {
  std::unique_ptr<KLLQuantile> sketch = SketchOf({}, {.k = 3});
  const std::string top_level = "k: 3 " + EmptyLevels(61) + kLevelOfOneValue;
  // The weight of one value on level 61, the highest of the 62 allowed. Three of them make 3 *
  // 2^61, still below 2^63, so the third merge fails for its levels and not for its count.
  constexpr int64_t kWeight = int64_t{1} << 61;
  ASSERT_TRUE(sketch->MergeFromProto(MakeKllState(kWeight, top_level)));
  ASSERT_TRUE(sketch->MergeFromProto(MakeKllState(kWeight, top_level)));
  EXPECT_FALSE(sketch->exceeds_level_limit());

  const absl::Status too_high = absl::OutOfRangeError(
      "Exceeded capacity of the KLL aggregator: the resulting sketch would have 63 compactors but "
      "at most 62 are allowed.");
  EXPECT_EQ(sketch->MergeFromProtoWithStatus(MakeKllState(kWeight, top_level)), too_high);
  EXPECT_TRUE(sketch->exceeds_level_limit());
  // Even a single light value is refused now, with the same message.
  EXPECT_EQ(sketch->MergeFromAggregatorWithStatus(*SketchOf({1})), too_high);
}

// Returns how far, as a share of all values, the worst percentile of the serialized sketch lies
// from its true rank.
double WorstRankError(const KLLQuantile& sketch, const Values& sorted) {
  const KllState state = ContentsOf(sketch);
  // The sampler's item may weigh nothing. Then it is never picked below, because the walk stops
  // only at a value whose weight makes the sum reach the rank.
  std::map<int64_t, double> weights = {{state.sampler.sampled_item, state.sampler.weight}};
  double total = state.sampler.weight;
  for (size_t level = 0; level < state.levels.size(); ++level) {
    for (const int64_t value : state.levels[level]) {
      // A value on level n stands for 2^n added ones: three values on level 2 count as 12.
      weights[value] += std::ldexp(1, level);
      total += std::ldexp(1, level);
    }
  }

  const auto share_before = [&](Values::const_iterator position) {
    return static_cast<double>(position - sorted.begin()) / sorted.size();
  };
  // Starts from the error in the total weight, so a sketch that loses values can't pass on
  // well-placed percentiles alone: a total of 990,000 for a million values gives 0.01.
  double worst = std::abs(total / sorted.size() - 1);
  auto quantile = weights.begin();
  double weight_so_far = quantile->second;
  // Ranks only rise, so the walk through the weights goes on from the last percentile instead of
  // starting over.
  for (int percent = 1; percent < 100; ++percent) {
    const double rank = percent / 100.0;
    while (weight_so_far < rank * total) weight_so_far += (++quantile)->second;
    // A repeated value covers a range of ranks, and a rank inside it is exact. If a value spans
    // 0.3 to 0.4, rank 0.35 gives -0.05 on both sides, which is no error, while 0.42 gives 0.02.
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), quantile->first);
    worst = std::max({worst, share_before(first) - rank, rank - share_before(last)});
  }
  return worst;
}

struct Distribution {
  const char* name;
  // A plain function pointer, so the lambdas below must not capture anything.
  int64_t (*value)(int64_t index, uint64_t random_bits);
};

class KllAccuracyTest : public testing::TestWithParam<Distribution> {
 protected:
  static constexpr size_t kCount = 1'000'000;

  KllAccuracyTest() {
    for (size_t i = 0; i < kCount; ++i) values_.push_back(GetParam().value(i, random_()));
    sorted_ = values_;
    std::sort(sorted_.begin(), sorted_.end());
  }

  // Sketches the values whole, and in 100 parts that are merged as objects and as states.
  void ExpectRankErrorsBelow(double limit, int32_t k) {
    // The sketches all draw from the fixture's generator by reference, so their results depend on
    // the order in which they are filled.
    const KLLQuantileOptions options = {.k = k, .bit_gen = random_};
    whole_ = SketchOf(values_, options);
    std::unique_ptr<KLLQuantile> from_objects = SketchOf({}, options);
    std::unique_ptr<KLLQuantile> from_states = SketchOf({}, options);
    for (size_t start = 0; start < kCount; start += kCount / 100) {
      const auto part = SketchOf(absl::MakeSpan(values_).subspan(start, kCount / 100), options);
      ASSERT_TRUE(from_objects->MergeFromAggregator(*part));
      ASSERT_TRUE(from_states->MergeFromProto(StateOf(*part)));
    }

    for (const KLLQuantile* sketch : {whole_.get(), from_objects.get(), from_states.get()}) {
      EXPECT_LT(WorstRankError(*sketch, sorted_), limit);
      // Count and extremes must be exact; only the ranks in between are estimates.
      EXPECT_EQ(StateOf(*sketch).num_values(), int64_t{kCount});
      EXPECT_EQ(ContentsOf(*sketch).min, sorted_.front());
      EXPECT_EQ(ContentsOf(*sketch).max, sorted_.back());
      // The raw values take 8,000,000 bytes.
      EXPECT_LT(sketch->MemoryUsage(), 256 * 1024);
    }
  }

  // Declared before whole_, which refers to it, so that it is destroyed later.
  std::mt19937_64 random_{2024};
  Values values_;
  Values sorted_;
  std::unique_ptr<KLLQuantile> whole_;
};

TEST_P(KllAccuracyTest, PercentilesAreWithinATenthOfAPercent) {
  // A k of 0 falls back on the default inv_eps of 1000 and inv_delta of 100000, which give 4096.
  // The limit is 1 / inv_eps.
  ExpectRankErrorsBelow(0.001, /*k=*/0);
}

TEST_P(KllAccuracyTest, ASmallSketchSamplesWithoutBias) {
  ExpectRankErrorsBelow(0.1, /*k=*/48);
  // Makes sure that the sampler had a part in the result. The helper assigns whole_ before its
  // first assertion, so it is set even if a merge fails.
  EXPECT_GT(ContentsOf(*whole_).sampler.log_capacity, 4);
}

// Uniform turns all 64 bits into a signed value, so it covers negative ones too. HeavyTailed
// divides 2^50 by a number from 1 to 2^40, where the added 1 rules out a zero divisor; values run
// from 1024 to 2^50, and about half lie below 2048. FewDistinct gives ten values that each fill
// about a tenth of the ranks.
constexpr Distribution kDistributions[] = {
    {"Uniform", [](int64_t, uint64_t bits) -> int64_t { return bits; }},
    {"Sorted", [](int64_t index, uint64_t) { return index; }},
    {"HeavyTailed",
     [](int64_t, uint64_t bits) -> int64_t { return (int64_t{1} << 50) / ((bits >> 24) + 1); }},
    {"FewDistinct", [](int64_t, uint64_t bits) -> int64_t { return bits % 10; }},
};

INSTANTIATE_TEST_SUITE_P(, KllAccuracyTest, testing::ValuesIn(kDistributions),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dist_proc::aggregation
