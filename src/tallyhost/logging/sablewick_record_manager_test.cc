#include "logging/sablewick_record_manager.h"

#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;

TEST(SablewickRecordManager, DetailsWinOverDescriptorAndMetricButNotOverTheCount) {
  const auto details = std::make_shared<RecordDetails>(
      FromText<RecordDetails>("event_descriptor: 9 metric_value: 8 high_frequency_count: 1"));
  const SablewickRecordManager manager;
  SablewickRecordBatch batch;
  manager.AddInstantRecord({.event_code = 500, .descriptor = 7, .metric = 6, .details = details},
                           batch);
  manager.AddHighFrequencyRecord(
      {.event_code = 501, .count = 12, .descriptor = 7, .details = details}, batch);
  EXPECT_THAT(Records(batch),
              ElementsAre("500 event_descriptor: 9 metric_value: 8 high_frequency_count: 1",
                          "501 event_descriptor: 9 metric_value: 8 high_frequency_count: 12"));
}

TEST(SablewickRecordManager, RoundsTheEndOnlyAfterAddingTheLength) {
  SablewickRecordBatch batch;
  SablewickRecordManager().AddDurationRecord(
      {.wall_time = absl::FromUnixNanos(5600), .first_steady_time = 1000, .last_steady_time = 2600},
      batch);
  EXPECT_EQ(batch.records(0).client_timing_info().ShortDebugString(),
            "elapsed_timing { start_client_time_usec: 5 end_client_time_usec: 7 }");
}

TEST(SablewickRecordManagerDeathTest, BrokenInvariantsAreFatal) {
  const SablewickRecordManager manager;
  SablewickRecordBatch batch;
  EXPECT_DEATH(manager.CreateBatch(nullptr), "No session provided");
  EXPECT_DEATH(manager.AddDurationRecord({.first_steady_time = 1}, batch),
               "Elapsed record with negative duration");
}

}  // namespace
}  // namespace sablewick::logging
