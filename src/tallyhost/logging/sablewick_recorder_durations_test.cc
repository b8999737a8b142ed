#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;

using DurationTest = IdleRecorderTest;

TEST_F(DurationTest, ADurationEventEndsOnceAndKeepsTheSessionTimeOfItsStart) {
  EXPECT_EQ(recorder_.StartDurationEvent(500), 0);
  recorder_.StartNewSession(nullptr, /*export_first=*/true);
  EXPECT_EQ(recorder_.StartDurationEvent(501), 1);
  clock_.Advance(absl::Seconds(3));
  EXPECT_TRUE(recorder_.EndDurationEvent(0));
  EXPECT_TRUE(recorder_.CancelDurationEvent(1));
  for (const int64_t id : {0, 1, 2}) {
    EXPECT_FALSE(recorder_.EndDurationEvent(id) || recorder_.CancelDurationEvent(id)) << id;
  }

  const SablewickRecordBatch batch = NextBatch();
  EXPECT_THAT(Records(batch), ElementsAre("500"));
  EXPECT_EQ(Timing(batch, 0),
            "elapsed_timing { start_client_time_usec: 1060000000 end_client_time_usec: 1063000000 "
            "} time_since_session_start_usec: 60000000");
}

TEST_F(DurationTest, OnlyAnEndedDurationGoesIntoAHistogram) {
  const int64_t id = recorder_.StartDurationEvent(kFrameTime);
  clock_.Advance(absl::Nanoseconds(7999));
  recorder_.EndDurationEvent(id);
  recorder_.AddDurationEvent(kFrameTime, absl::Microseconds(7));
  EXPECT_THAT(
      Records(NextBatch()),
      ElementsAre("10008", "10008 histogram_buckets { range_start: 7 range_end: 8 count: 1 }"));
}

TEST_F(DurationTest, AWholeDurationStartsNowSaturatesAndIsNeverNegative) {
  for (const int64_t milliseconds :
       {int64_t{1500}, int64_t{0}, int64_t{-1}, INT64_MAX, INT64_MIN}) {
    recorder_.AddDurationEvent(500, absl::Milliseconds(milliseconds));
  }
  const SablewickRecordBatch batch = NextBatch();
  std::vector<int64_t> lengths;
  for (const auto& record : batch.records()) {
    lengths.push_back(record.client_timing_info().elapsed_timing().end_client_time_usec() -
                      1060'000'000);
  }
  EXPECT_THAT(lengths, ElementsAre(1'500'000, 0, INT64_MAX / 1000));
  constexpr char kRefusal[] = "E Failed to add duration event: 500. Duration is negative.";
  EXPECT_THAT(log_.Take(), ElementsAre(kRefusal, kRefusal));
}

}  // namespace
}  // namespace sablewick::logging
