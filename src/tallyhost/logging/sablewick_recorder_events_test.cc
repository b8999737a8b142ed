/*
 * Checks how recorded events become the records of a batch: which calls share a record, which
 * clock reading stamps it, and what is refused. Accepted calls are checked by the text of the
 * records that NextBatch returns, refused ones by the lines in log_ and by the queue staying
 * empty. The tests share nothing but the fixture, which is built anew for each of them.
 */
#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using EventTest = IdleRecorderTest;

// The session began at 1000 s and the clock stands at 1060 s here, as the counter's start and
// offset below show. The counter is last touched 2 s later, so it ends at 1060 + 2 = 1062 s,
// although the wall clock then reads 1061 s.
TEST_F(EventTest, EventsAreStampedWhenRecordedAndMetricsWhenExported) {
  recorder_.IncrementSummarizedMetric(502, 1);
  recorder_.IncrementHighFrequencyEvent(501, 5);
  clock_.Advance(absl::Seconds(2));
  // A wall clock that jumps changes no length.
  clock_.SetTime(absl::FromUnixSeconds(1061));
  recorder_.IncrementHighFrequencyEvent(501, -2);
  recorder_.AddInstantEventWithMetric(500, -1);

  const SablewickRecordBatch batch = NextBatch();
  // Instant events come out first, then counters, then summaries, the reverse of the calls above.
  // The count is 5 - 2 = 3.
  EXPECT_THAT(Records(batch),
              ElementsAre("500 metric_value: -1", "501 high_frequency_count: 3",
                          "502 statistics { num_values: 1 mean: 1 scaled_variance: 0 }"));
  EXPECT_EQ(
      Timing(batch, 0),
      "instant_timing { client_time_usec: 1061000000 } time_since_session_start_usec: 62000000");
  EXPECT_EQ(Timing(batch, 1),
            "elapsed_timing { start_client_time_usec: 1060000000 end_client_time_usec: 1062000000 "
            "} time_since_session_start_usec: 60000000");
  // The summary carries the time of the export, 60 s after the last call, not that of its
  // increment.
  EXPECT_EQ(
      Timing(batch, 2),
      "instant_timing { client_time_usec: 1121000000 } time_since_session_start_usec: 122000000");
}

TEST_F(EventTest, CounterNeverEndsBeforeItStarts) {
  // What a thread sees that read the clock and then lost the race for the queue.
  recorder_.IncrementHighFrequencyEvent(500, 1);
  // The second increment reads a time 1 ns before the counter's start and must still fold into it.
  clock_.Advance(-absl::Nanoseconds(1));
  recorder_.IncrementHighFrequencyEvent(500, 1);
  clock_.Advance(absl::Nanoseconds(1));
  EXPECT_THAT(Records(NextBatch()), ElementsAre("500 high_frequency_count: 2"));
}

TEST_F(EventTest, CountersFoldByCodeDescriptorAndDetails) {
  const auto details = FromText<RecordDetails>("metric_value: 9");
  for (int i = 0; i < 2; ++i) {
    recorder_.IncrementHighFrequencyEvent(500, 1);
    // Descriptor 0 is a key of its own, apart from no descriptor, just as null details are apart
    // from set ones. Two rounds double each count.
    recorder_.IncrementHighFrequencyDescriptorEvent(500, 0, nullptr, 2);
    recorder_.IncrementHighFrequencyDescriptorEvent(500, 7, nullptr, 3);
    recorder_.IncrementHighFrequencyDescriptorEvent(500, 7, &details, 4);
  }
  EXPECT_THAT(Records(NextBatch()),
              UnorderedElementsAre(
                  "500 high_frequency_count: 2", "500 event_descriptor: 0 high_frequency_count: 4",
                  "500 event_descriptor: 7 high_frequency_count: 6",
                  "500 event_descriptor: 7 metric_value: 9 high_frequency_count: 8"));
}

TEST_F(EventTest, UncountableHistogramValuesAreLogged) {
  recorder_.IncrementHistogramMetric(500, 1);
  // A negative value gets the same line as a code without a histogram.
  recorder_.IncrementHistogramMetric(kFrameTime, -1);
  EXPECT_THAT(
      log_.Take(),
      ElementsAre(
          "E Failed to increment histogram metric: 500. No histogram found for that evnet code",
          "E Failed to increment histogram metric: 10008. No histogram found for that evnet code"));
  EXPECT_TRUE(recorder_.IsEmpty());
}

TEST_F(EventTest, AnExportedSummaryMergesBackUnderItsRemainingDetails) {
  recorder_.IncrementSummarizedMetric(500, 1);
  recorder_.IncrementSummarizedMetric(500, 3);
  const RecordDetails exported = NextBatch().records().at(0).event_details();

  const RecordDetails empty;
  // Empty and null details are separate keys. Without its statistics the exported record has empty
  // details left, so its 1 and 3 join this 2: three values, mean 2, squared deviations 1 + 1 + 0 =
  // 2. The 9 stays alone.
  recorder_.IncrementSummarizedMetric(500, 2, &empty);
  recorder_.IncrementSummarizedMetric(500, 9);
  EXPECT_TRUE(recorder_.MergeSummarizedMetric(500, exported));
  EXPECT_THAT(Records(NextBatch()),
              UnorderedElementsAre("500 statistics { num_values: 3 mean: 2 scaled_variance: 2 }",
                                   "500 statistics { num_values: 1 mean: 9 scaled_variance: 0 }"));
}

TEST_F(EventTest, MergeNamesTheFirstMissingField) {
  // Each case adds the field that the one before it lacked, so the order of the cases is the order
  // of the checks.
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"", "E RecordDetails for merging missing required statistics field"},
      {"statistics {}", "E Statistics for merging missing required num_values field"},
      {"statistics { num_values: 1 }", "E Statistics for merging missing required mean field"},
      {"statistics { num_values: 1 mean: 1 }",
       "E Statistics for merging missing required scaled_variance field"},
      {"statistics { num_values: 1 mean: 1 scaled_variance: 0 }",
       "E Statistics for merging missing required kll_sketch field"},
  };
  for (const auto& [text, line] : kCases) {
    EXPECT_FALSE(recorder_.MergeSummarizedMetric(500, FromText<RecordDetails>(text)));
    EXPECT_FALSE(recorder_.MergeSummarizedMetricForAccount(500, FromText<RecordDetails>(text), 7));
    EXPECT_THAT(log_.Take(), ElementsAre(line, line));
  }
  // Every required field is present here, but a sketch of this type is refused, and without a log
  // line.
  EXPECT_FALSE(recorder_.MergeSummarizedMetric(
      500, FromText<RecordDetails>("statistics { num_values: 1 mean: 1 scaled_variance: 0 "
                                   "kll_sketch { type: VARIANCE num_values: 1 } }")));
  EXPECT_THAT(log_.Take(), IsEmpty());
  EXPECT_TRUE(recorder_.IsEmpty());
}

}  // namespace
}  // namespace sablewick::logging
