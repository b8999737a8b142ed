/*
 * Builds batches from small queues and checks the records as text, together with the counts of
 * drops. The fixture owns the options, the session and the queue. Build gives the current queue
 * away and puts a fresh one in its place, so a test can fill and build repeatedly.
 */
#include "logging/batch_builder.h"

#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class BatchBuilderTest : public testing::Test {
 protected:
  std::optional<BatchResult> Build(const GlobalState* global_state = nullptr) {
    return BuildBatch(options_, std::exchange(queue_, NewQueue()), session_, global_state);
  }

  // Queues one item of each kind, in the reverse of their order in a batch.
  void QueueEveryKind() {
    // All items share one event code, so they compete for the same limit, and the reversed
    // insertion shows that the batch order does not come from the order of queueing.
    queue_->IncrementSummarizedMetric(kFrameTime, 4, nullptr);
    queue_->IncrementHistogram(kFrameTime, 35, nullptr);
    queue_->AddHighFrequencyDescriptorEvent(
        {.event_code = kFrameTime, .count = 3, .descriptor = 7});
    queue_->InsertOrReturnExisting({.event_code = kFrameTime, .count = 2});
    queue_->AddDurationEvent({.event_code = kFrameTime});
    queue_->AddInstantEvent({.event_code = kFrameTime, .metric = 1});
  }

  brisant::FakeClock clock_;
  RecorderOptions options_{std::make_unique<SablewickRecordManager>(), {}, &clock_, &clock_};
  RecorderSession session_{"id", absl::FromUnixMicros(5), 0, std::make_unique<SessionInvariants>()};
  std::unique_ptr<MetricsQueue> queue_ = NewQueue();
};

TEST_F(BatchBuilderTest, AllKindsShareTheLimitInTheirOrder) {
  // Each text starts with the event code. The value 35 falls into the bucket from 34 to 36, and
  // the single summarized value 4 has mean 4 and no deviation.
  const std::vector<std::string> all = {
      "10008 metric_value: 1",
      "10008",
      "10008 high_frequency_count: 2",
      "10008 event_descriptor: 7 high_frequency_count: 3",
      "10008 histogram_buckets { range_start: 34 range_end: 36 count: 1 }",
      "10008 statistics { num_values: 1 mean: 4 scaled_variance: 0 }",
  };
  for (int limit = 0; limit <= 6; ++limit) {
    SCOPED_TRACE(limit);
    options_.batching.max_records_per_event_code = limit;
    QueueEveryKind();
    BatchResult result = Build().value();
    // A limit of 2, for instance, keeps the instant and the duration record and drops 4, while 0
    // keeps all 6.
    const int kept = limit == 0 ? 6 : limit;
    EXPECT_EQ(Records(result.batch), std::vector(all.begin(), all.begin() + kept));
    // Where nothing was dropped the map has no entry, and the lookup yields 0.
    EXPECT_EQ(result.dropped_counts[kFrameTime], 6 - kept);
  }
}

TEST_F(BatchBuilderTest, ReportsAboutDroppedReportsAreNotCounted) {
  // These use up the whole limit of code 3, so both counters below are refused. Only the one with
  // descriptor 500 is counted, since the other is a report about reports.
  for (int i = 0; i < 30; ++i) queue_->AddInstantEvent({.event_code = 3});
  queue_->AddHighFrequencyDescriptorEvent({.event_code = 3, .descriptor = 3});
  queue_->AddHighFrequencyDescriptorEvent({.event_code = 3, .descriptor = 500});
  const BatchResult result = Build().value();
  EXPECT_EQ(result.batch.records_size(), 30);
  EXPECT_THAT(result.dropped_counts, UnorderedElementsAre(Pair(3, 1)));
}

TEST_F(BatchBuilderTest, WithoutAReportCodeDropsAreNotCounted) {
  options_.batching = {.max_records_per_event_code = 1, .rate_limit_event_code = std::nullopt};
  QueueEveryKind();
  const BatchResult result = Build().value();
  // Five of the six records are still dropped; only the counting stops.
  EXPECT_EQ(result.batch.records_size(), 1);
  EXPECT_THAT(result.dropped_counts, IsEmpty());
}

TEST_F(BatchBuilderTest, LeavesOutWhatIsEmpty) {
  // Leaves the queue empty, so there is not even a batch without records.
  queue_->IncrementHistogram(500, 1, nullptr);
  EXPECT_FALSE(Build().has_value());

  // Neither this increment nor the merged summary of no values may give a record; only the event
  // with code 502 does.
  queue_->IncrementHistogram(kFrameTime, -1, nullptr);
  ASSERT_TRUE(queue_
                  ->MergeSummarizedMetric(
                      501, *metricsrecorder::StatisticsAggregator::Create().ToProto(), nullptr)
                  .ok());
  queue_->AddInstantEvent({.event_code = 502});
  const GlobalState empty_state;
  SablewickRecordBatch batch = Build(&empty_state).value().batch;
  EXPECT_THAT(Records(batch), ElementsAre("502"));
  // With the records removed, the text shows what else was set: the session, but no global state,
  // because the one passed in is empty.
  batch.clear_records();
  EXPECT_EQ(batch.ShortDebugString(),
            R"(session_info { session_id: "id" client_start_time_usec: 5 })");
}

}  // namespace
}  // namespace sablewick::logging
