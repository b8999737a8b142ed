/*
 * Drives KLLQuantileCore with inputs small enough to work out by hand and compares its levels,
 * capacity and sampler state with the result. The fixture's Start builds a fresh core on
 * FixedBits, so a compaction or a sampler draw has one known outcome. Two tests use a seeded
 * std::mt19937_64 instead, one of them to measure how often the sampler picks a value.
 */
#include "dist_proc/aggregation/internal/kll-quantile.h"

#include <limits>
#include <random>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation::internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Always gives the same output, so it only serves for draws below a power of two.
struct FixedBits {
  using result_type = uint64_t;
  static constexpr uint64_t min() { return 0; }
  static constexpr uint64_t max() { return std::numeric_limits<uint64_t>::max(); }
  uint64_t operator()() { return output; }

  uint64_t output = 0;
};

class KllCoreTest : public testing::Test {
 protected:
  // The reference lasts until the next Start, as emplace destroys the previous core.
  KLLQuantileCore& Start(int32_t k) {
    core_.emplace(/*inv_eps=*/1000, k, bits_);
    core_->Reset();
    return *core_;
  }

  void Add(std::initializer_list<int64_t> values) {
    for (const int64_t value : values) ASSERT_EQ(core_->Add(value), absl::OkStatus());
  }

  FixedBits bits_;
  std::optional<KLLQuantileCore> core_;
};

TEST_F(KllCoreTest, LevelCapacitiesShrinkByAThird) {
  // Height 0 is the top level. An entry is 4096 * (2/3)^height rounded up, and not two thirds of
  // the rounded entry before it: that would give 4 at height 18, after the 5, where 3 is expected.
  std::vector<int32_t> capacities;
  for (uint32_t height = 0; height < 20; ++height) {
    capacities.push_back(LevelCapacity(4096, height));
  }
  EXPECT_THAT(capacities, ElementsAre(4096, 2731, 1821, 1214, 810, 540, 360, 240, 160, 107, 72, 48,
                                      32, 22, 15, 10, 7, 5, 3, 2));
}

TEST_F(KllCoreTest, CompactsOnceItIsFull) {
  KLLQuantileCore& core = Start(4096);
  for (int i = 0; i < 4095; ++i) Add({i});
  EXPECT_THAT(core.levels(), ElementsAre(SizeIs(4095)));
  EXPECT_EQ(core.capacity(), 4096);

  // Reaching the capacity is enough to compact: half of the 4096 values move up, and the new level
  // adds 2731.
  Add({0});
  EXPECT_THAT(core.levels(), ElementsAre(IsEmpty(), SizeIs(2048)));
  EXPECT_EQ(core.levels()[0].capacity(), 0u);
  EXPECT_EQ(core.num_items(), 2048);
  EXPECT_EQ(core.capacity(), 6827);
}

TEST_F(KllCoreTest, TheRandomBitChoosesWhichHalfMovesUp) {
  // The fifth value fills a k of 5. Of the sorted 1 to 5, a bit of 0 keeps 1, 3 and 5, and a bit
  // of 1 keeps 2 and 4, so a weight of 5 becomes 6 or 4.
  Start(5);
  Add({5, 1, 4, 2, 3});
  EXPECT_EQ(core_->levels(), (Levels{{}, {1, 3, 5}}));
  EXPECT_EQ(core_->num_items(), 3);

  bits_.output = 1;
  Start(5);
  Add({5, 1, 4, 2, 3});
  EXPECT_EQ(core_->levels(), (Levels{{}, {2, 4}}));
  EXPECT_EQ(core_->num_items(), 2);
}

TEST_F(KllCoreTest, AWeightIsSpreadOverTheLevelsByItsBits) {
  KLLQuantileCore& core = Start(4096);
  // 5 is 4 + 1, so levels 2 and 0 each get the value.
  ASSERT_EQ(core.AddWithWeight(7, 5), absl::OkStatus());
  EXPECT_EQ(core.levels(), (Levels{{7}, {}, {7}}));
  EXPECT_EQ(core.capacity(), 4096 + 2731 + 1821);
}

TEST_F(KllCoreTest, TheTwentiethLevelBringsTheSampler) {
  KLLQuantileCore& core = Start(4096);
  // Bit 18 needs 19 levels, whose capacities add up to 12293. Bit 19 needs a twentieth, which
  // retires the lowest level, so the total stays the same.
  ASSERT_EQ(core.AddWithWeight(9, 1 << 18), absl::OkStatus());
  EXPECT_EQ(core.sampler_state().log_capacity, 0);
  EXPECT_EQ(core.capacity(), 12293);
  ASSERT_EQ(core.AddWithWeight(9, 1 << 19), absl::OkStatus());
  EXPECT_EQ(core.capacity(), 12293);

  Add({1});
  EXPECT_EQ(core.sampler_state(), (KLLSamplerState{1, 1, 1}));
  EXPECT_THAT(core.levels()[1], IsEmpty());
  // This fills the sampler's capacity of 2, and a draw of 0 lets the newer value win.
  Add({2});
  EXPECT_EQ(core.sampler_state().weight, 0);
  EXPECT_THAT(core.levels()[1], ElementsAre(2));

  // The sampler takes the lowest bit of the weight, and the levels take the rest.
  ASSERT_EQ(core.AddWithWeight(3, 5), absl::OkStatus());
  EXPECT_EQ(core.sampler_state(), (KLLSamplerState{3, 1, 1}));
  EXPECT_THAT(core.levels()[2], ElementsAre(3));

  core.Reset();
  EXPECT_EQ(core.sampler_state(), KLLSamplerState());
  EXPECT_THAT(core.levels(), ElementsAre(IsEmpty()));
  EXPECT_EQ(core.capacity(), 4096);
}

TEST_F(KllCoreTest, TheSamplerChoosesByWeightAndCarriesTheRestOver) {
  std::mt19937_64 random(1);
  int first_chosen = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    KLLQuantileCore core(/*inv_eps=*/1000, /*k=*/100, random);
    core.Reset();
    ASSERT_EQ(core.MergeSampler({.sampled_item = 1, .weight = 6, .log_capacity = 3}),
              absl::OkStatus());
    // Only 2 of this weight of 3 fit beside the 6 in a capacity of 8, and the last 1 stays for the
    // next round. Item 1 is thus chosen in 6 of 8 trials, or about 3000 of 4000; 120 is over four
    // standard deviations.
    ASSERT_EQ(core.MergeSampler({.sampled_item = 2, .weight = 3, .log_capacity = 2}),
              absl::OkStatus());
    ASSERT_EQ(core.sampler_state(), (KLLSamplerState{2, 1, 3}));
    ASSERT_THAT(core.levels()[3], SizeIs(1));
    first_chosen += core.levels()[3][0] == 1;
  }
  EXPECT_NEAR(first_chosen, 3000, 120);
}

TEST_F(KllCoreTest, OnlyACompactedSketchLowersTheParameters) {
  KLLQuantileCore& core = Start(4096);
  ASSERT_EQ(core.MergeSerializedLevels(10, 50, {{1}}), absl::OkStatus());
  EXPECT_EQ(core.k(), 4096);
  EXPECT_EQ(core.inv_eps(), 1000);

  // Two levels mean that values were compacted, so the smallest k and inv_eps now count.
  ASSERT_EQ(core.MergeSerializedLevels(10, 60, {{2}, {3}}), absl::OkStatus());
  ASSERT_EQ(core.MergeSerializedLevels(20, 70, {{}, {4}}), absl::OkStatus());
  EXPECT_EQ(core.k(), 60);
  EXPECT_EQ(core.inv_eps(), 10);
  EXPECT_EQ(core.levels(), (Levels{{1, 2}, {3, 4}}));
  // The first level keeps the 4096 it was given, and the second adds 60 * 2/3 = 40.
  EXPECT_EQ(core.capacity(), 4096 + 40);
}

// No level here is over the capacity of its height, yet together they are over that of the stack.
TEST_F(KllCoreTest, CompactsValuesThatAMergePutsIntoRetiredLevels) {
  KLLQuantileCore& core = Start(100);
  ASSERT_EQ(core.MergeSampler({.log_capacity = 1}), absl::OkStatus());
  ASSERT_EQ(core.capacity(), 100);
  // With level 0 retired, 120 values face a capacity of 100. Halving the lower 60 moves 30 up,
  // which makes 90.
  ASSERT_EQ(core.MergeSerializedLevels(1000, 100, {Level(60, 1), Level(60, 2)}), absl::OkStatus());
  EXPECT_THAT(core.levels(), ElementsAre(IsEmpty(), SizeIs(90)));
}

TEST_F(KllCoreTest, SurvivesASamplerThatOutgrowsSixtyFourBits) {
  std::mt19937_64 random(1);
  KLLQuantileCore core(/*inv_eps=*/1, /*k=*/3, random);
  core.Reset();
  Levels levels(kMaxLevels);
  levels.back().assign(1000, 5);
  EXPECT_EQ(core.MergeSerializedLevels(1, 3, levels).code(), absl::StatusCode::kOutOfRange);
  // A 64-bit shift by this much would be undefined, so KLLSampler::capacity() has to stop at 63.
  ASSERT_GT(core.sampler_state().log_capacity, 64);
  EXPECT_EQ(core.AddWithWeight(1, std::numeric_limits<int64_t>::max()).code(),
            absl::StatusCode::kOutOfRange);
  EXPECT_EQ(core.Add(1).code(), absl::StatusCode::kOutOfRange);
}

}  // namespace
}  // namespace dist_proc::aggregation::internal
