/*
 * Records events into a SablewickRecorder, makes it export by clock, session change or shutdown,
 * and compares the batches that reach a fake transport with the calls made. Some tests build the
 * recorder from their own queue and transport factories, while the fixture-based ones steer each
 * send through on_send_ and collect batches with TakeSent. The export thread sleeps on a fake
 * clock, so a test waits for a waiter before it advances the time, and again before it looks at
 * the result. Transport 0 belongs to the recorder itself and later numbers to accounts. The
 * threaded tests check that numbering and totals stay exact under races.
 */
#include "logging/sablewick_recorder.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "absl/algorithm/container.h"
#include "absl/container/flat_hash_set.h"
#include "absl/synchronization/notification.h"
#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

TEST(SablewickRecorder, CreateTakesOnlyTheProductsLogSources) {
  for (const int32_t log_source : {0, 1517, -1}) {
    EXPECT_EQ(SablewickRecorder::Create(log_source, {}).status(),
              absl::InvalidArgumentError(absl::StrCat("Invalid log source value: ", log_source)));
  }
}

TEST(SablewickRecorder, UsesAReadyMadeQueueAndTransportOnceAndShutsDownWhenDestroyed) {
  brisant::FakeClock clock;
  std::vector<std::vector<std::string>> batches;
  auto queue = std::make_unique<MetricsQueue>(metricsrecorder::HistogramDefinitions());
  // Moving the unique_ptr into the recorder leaves the queue at its address, so this reference can
  // watch it from outside. It is read only before the first export.
  const MetricsQueue& first_queue = *queue;
  {
    SablewickRecorder recorder(
        std::make_unique<SablewickRecordManager>(), std::move(queue),
        std::make_unique<RecordingTransport>(0,
                                             [&](Sent sent) {
                                               batches.push_back(Records(sent.batch));
                                               return absl::OkStatus();
                                             }),
        &clock, &clock);
    recorder.IncrementHighFrequencyEvent(500, 1);
    recorder.IncrementHighFrequencyEvent(500, 1);
    recorder.AddInstantEvent(501);
    EXPECT_EQ(first_queue.instant_events()[0].sequence_number, 1);
    // The first instant event comes from the recorder's own start and takes number 1. The two
    // increments then span 2 to 5, two numbers for each call, which leaves 6 for event 501.
    EXPECT_EQ(first_queue.high_frequency_events().at(500).first_sequence_number, 2);
    EXPECT_EQ(first_queue.high_frequency_events().at(500).last_sequence_number, 5);
    EXPECT_EQ(first_queue.instant_events()[1].sequence_number, 6);

    // This sends the first batch. What follows goes into the second, which leaves only when the
    // recorder is destroyed at the end of the block.
    recorder.StartNewSession(nullptr, /*export_first=*/true);
    recorder.IncrementHistogramMetric(kFrameTime, 0);
    // An account would need a queue and a transport of its own, but the ready-made pair is already
    // used up. AddAccount therefore gives an account that accepts no token.
    EXPECT_FALSE(recorder.SetAccessTokenForAccount(recorder.AddAccount(), "token"));
  }
  EXPECT_THAT(
      batches,
      ElementsAre(ElementsAre("1", "501", "500 high_frequency_count: 2"),
                  ElementsAre("2", "5 high_frequency_count: 1",
                              "10008 histogram_buckets { range_start: 0 range_end: 1 count: 1 }")));
}

TEST(SablewickRecorder, EachQueueHoldsItsEventsInTheOrderOfTheirNumbersWhileThreadsRace) {
  brisant::FakeClock clock;
  // Raw pointers suffice because no export happens here: the clock never advances, so the queues
  // are still in place when they are read after the join.
  std::vector<const MetricsQueue*> queues;
  SablewickRecorder recorder(
      std::make_unique<SablewickRecordManager>(),
      [&] {
        auto queue = NewQueue();
        queues.push_back(queue.get());
        return queue;
      },
      [] { return std::make_unique<RecordingTransport>(0, [](Sent) { return absl::OkStatus(); }); },
      &clock, &clock);
  const int32_t account = recorder.AddAccount();
  // One queue is the recorder's own and the other is the account's.
  ASSERT_THAT(queues, SizeIs(2));

  // Each event has a code of its own, so that none is only counted.
  constexpr int kRounds = 3000;
  std::vector<std::thread> threads;
  for (int64_t first_code : {100'000, 200'000}) {
    threads.emplace_back([&, first_code] {
      for (int i = 0; i < kRounds; ++i) recorder.AddInstantEvent(first_code + i);
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i)
      recorder.AddInstantEventForAccount(300'000 + i, nullptr, account);
  });
  // These take numbers too, one of them outside any queue's mutex.
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      recorder.IncrementHighFrequencyEvent(501, 1);
      recorder.EndDurationEvent(recorder.StartDurationEvent(502));
    }
  });
  for (std::thread& thread : threads) thread.join();

  absl::flat_hash_set<int64_t> numbers;
  for (const MetricsQueue* queue : queues) {
    std::vector<int64_t> in_order;
    for (const auto& event : queue->instant_events()) in_order.push_back(event.sequence_number);
    // Drawing a number and appending the event must be one step for a queue. Otherwise a thread
    // with a later number could get in first and break this order.
    EXPECT_TRUE(absl::c_is_sorted(in_order));
    numbers.insert(in_order.begin(), in_order.end());
  }
  // The set spans both queues, so a number given out twice would make it smaller. It holds the
  // recorder's first event plus 3 * 3000 instant events, 9001 in all. The numbers of the counted
  // and duration events are used up but do not appear among the instant events.
  EXPECT_EQ(numbers.size(), 1 + 3 * kRounds);
}

TEST_F(RecorderTest, ExportsSixtySecondsAfterThePreviousExportEnded) {
  const auto advance = [&](absl::Duration duration) {
    // Without a sleeping export thread the advance could pass unnoticed. The second wait returns
    // once the thread sleeps again, when any export is over and its batches can be taken.
    clock_.WaitForWaiters(1);
    clock_.Advance(duration);
    clock_.WaitForWaiters(1);
    return TakeSent();
  };
  on_send_ = [&](const Sent&) {
    // Makes each send last 20 seconds. The first export starts at second 60 and ends at 80, so the
    // next is due at 140, not at 120.
    clock_.Advance(absl::Seconds(20));
    return absl::OkStatus();
  };
  EXPECT_THAT(advance(absl::Seconds(59)), IsEmpty());
  const std::vector<Sent> first = advance(absl::Seconds(1));
  ASSERT_THAT(first, SizeIs(1));
  EXPECT_FALSE(first[0].now);
  EXPECT_THAT(Records(first[0].batch), ElementsAre("1"));

  recorder_.AddInstantEvent(500);
  // This reaches second 139. A period counted from the start of the previous export would have
  // sent a batch by now.
  EXPECT_THAT(advance(absl::Seconds(59)), IsEmpty());
  EXPECT_THAT(advance(absl::Seconds(1)), SizeIs(1));
  // Nothing was recorded since the last export, so a further period sends no batch at all.
  EXPECT_THAT(Tick(), IsEmpty());
  EXPECT_THAT(log_.Take(), IsEmpty());
}

TEST_F(RecorderTest, ExportThreadAndShutdownSurviveAnException) {
  on_send_ = [](const Sent& sent) {
    return sent.transport == 0 ? throw std::runtime_error("no memory") : absl::OkStatus();
  };
  // The first exception is thrown on the export thread, the second inside Shutdown below. That
  // makes the two log lines expected at the end, and the repeated Shutdown adds none.
  Tick();
  recorder_.AddInstantEventForAccount(600, nullptr, recorder_.AddAccount());
  recorder_.Shutdown();
  recorder_.Shutdown();
  EXPECT_THAT(TakeSent(), SizeIs(2)) << "The account's batch must leave all the same";
  EXPECT_THAT(log_.Take(), AllOf(SizeIs(2), Each(HasSubstr("Exception during export: no memory"))));
}

TEST_F(RecorderTest, AnExceptionOfAnyTypeCostsOnlyItsOwnBatch) {
  // An int is no std::exception, so it passes any handler for that type and has no text to log.
  // The expected message therefore ends without a reason.
  on_send_ = [](const Sent& sent) { return sent.transport == 0 ? throw 42 : absl::OkStatus(); };
  recorder_.AddInstantEventForAccount(600, nullptr, recorder_.AddAccount());
  recorder_.Shutdown();
  EXPECT_THAT(TakeSent(), SizeIs(2));
  EXPECT_THAT(log_.Take(), ElementsAre(HasSubstr("Exception during export")));
}

TEST(Recorder, ExportThreadAndShutdownSurviveAQueueThatCannotBeMade) {
  brisant::FakeClock clock;
  bool first = true;
  SablewickRecorder recorder(
      std::make_unique<SablewickRecordManager>(),
      [&] { return std::exchange(first, false) ? NewQueue() : throw std::bad_alloc(); },
      [] { return std::make_unique<RecordingTransport>(0, nullptr); }, &clock, &clock);
  clock.WaitForWaiters(1);
  clock.Advance(SablewickRecorder::kExportPeriod);
  // This returns only if the export thread outlived the exception and went back to sleep.
  clock.WaitForWaiters(1);
  recorder.Shutdown();
  // With no fresh queue to put in its place, the old one stays where it is and keeps its records.
  EXPECT_FALSE(recorder.IsEmpty());
}

TEST(Recorder, AQueueThatCannotBeMadeLosesNoAccountsRecords) {
  brisant::FakeClock clock;
  // The recorder and its two accounts take three queues, and the export a fresh one for each.
  int queues = 0;
  std::vector<Sent> sent;
  int transports = 0;
  SablewickRecorder recorder(
      std::make_unique<SablewickRecordManager>(),
      [&] { return ++queues == 6 ? throw std::bad_alloc() : NewQueue(); },
      [&] {
        return std::make_unique<RecordingTransport>(transports++, [&](Sent batch) {
          sent.push_back(std::move(batch));
          return absl::OkStatus();
        });
      },
      &clock, &clock);
  recorder.AddInstantEventForAccount(600, nullptr, recorder.AddAccount());
  recorder.AddInstantEventForAccount(601, nullptr, recorder.AddAccount());
  clock.WaitForWaiters(1);
  clock.Advance(SablewickRecorder::kExportPeriod);
  clock.WaitForWaiters(1);
  // Proves that the export got as far as the failing call, without which the test would show
  // nothing.
  ASSERT_EQ(queues, 6);
  recorder.Shutdown();

  std::vector<std::string> account_records;
  for (const Sent& batch : sent) {
    if (batch.transport == 0) continue;
    for (const std::string& record : Records(batch.batch)) account_records.push_back(record);
  }
  // It does not matter whether the export or the Shutdown delivered a record. A superset is enough
  // because Shutdown adds records of its own to the accounts' batches.
  EXPECT_THAT(account_records, IsSupersetOf({"600", "601"}));
}

TEST_F(RecorderTest, ShutdownReportsWhatIsLeftAndExportsOnce) {
  const int32_t account = recorder_.AddAccount();
  recorder_.AddInstantEventForAccount(600, nullptr, account);
  recorder_.IncrementHighFrequencyEvent(500, 100);
  recorder_.IncrementHistogramMetric(kFrameTime, 1);
  // The negative value yields no histogram record but still counts as a call. Record 5 below is 3
  // for this call, the one before it and the increment by 100, which counts once.
  recorder_.IncrementHistogramMetric(10001, -1);
  const int64_t unfinished = recorder_.StartDurationEvent(40001);
  recorder_.StartDurationEvent(40001);
  recorder_.StartDurationEvent(40002);
  recorder_.Shutdown();

  const std::vector<Sent> sent = TakeSent();
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_TRUE(sent[0].now && sent[1].now);
  EXPECT_THAT(
      Records(sent[0].batch),
      UnorderedElementsAre("1", "2", "500 high_frequency_count: 100", "5 high_frequency_count: 3",
                           "4 event_descriptor: 40001 high_frequency_count: 2",
                           "4 event_descriptor: 40002 high_frequency_count: 1",
                           "10008 histogram_buckets { range_start: 1 range_end: 2 count: 1 }"));
  EXPECT_THAT(Records(sent[1].batch), ElementsAre("600", "5 high_frequency_count: 1"));
  EXPECT_TRUE(recorder_.IsEmpty());
  // Shutdown reports unfinished durations without ending them, so this one can still be cancelled.
  // That lowers the next report for 40001 from 2 to 1.
  EXPECT_TRUE(recorder_.CancelDurationEvent(unfinished));

  recorder_.Shutdown();
  EXPECT_THAT(TakeSent(), IsEmpty());
  // The second Shutdown sent nothing but left its own records in the queue. This export brings
  // them out.
  recorder_.StartNewSession(nullptr, /*export_first=*/true);
  EXPECT_THAT(Records(TakeSent().at(0).batch),
              UnorderedElementsAre("2", "4 event_descriptor: 40001 high_frequency_count: 1",
                                   "4 event_descriptor: 40002 high_frequency_count: 1"));
}

TEST_F(IdleRecorderTest, InstantEventsBeyondTheLimitArePendingAndUseItUp) {
  for (int i = 0; i < 100; ++i) {
    recorder_.AddInstantEvent(500);
    recorder_.AddInstantEventWithDescriptor(RECORDER_RATE_LIMIT_EXCEEDED,
                                            RECORDER_RATE_LIMIT_EXCEEDED);
  }
  recorder_.IncrementHighFrequencyEvent(500, 1);
  recorder_.Shutdown();
  // Record 5 counts dropped calls too: 100 rounds of two events and one increment make 201.
  EXPECT_THAT(Records(TakeSent().at(0).batch),
              AllOf(SizeIs(62), Contains("5 high_frequency_count: 201")));
  recorder_.StartNewSession(nullptr, /*export_first=*/true);
  // Of the 101 recordings of event 500, 30 fitted and 71 are reported as dropped. Drops of the
  // rate-limit event itself are not reported, or each report could cause another.
  EXPECT_THAT(Records(TakeSent().at(0).batch),
              ElementsAre("3 event_descriptor: 500 high_frequency_count: 71"));
}

TEST_F(RecorderTest, RecordingGoesOnWhileASendIsStalled) {
  absl::Notification sending, recorded;
  on_send_ = [&](const Sent&) {
    sending.Notify();
    recorded.WaitForNotification();
    return absl::OkStatus();
  };
  // Changing the token exports first, so this thread stays inside the send until `recorded` is
  // notified. If the recorder held a lock meanwhile that the calls below need, the test would
  // hang.
  std::thread exporter([&] { recorder_.SetExperimentToken("token"); });
  sending.WaitForNotification();
  recorder_.AddInstantEvent(500);
  recorder_.EndDurationEvent(recorder_.StartDurationEvent(501));
  recorder_.MergeGlobalState(GlobalState());
  recorder_.SetMuffinetCookie("cookie");
  EXPECT_TRUE(recorder_.SetAccessTokenForAccount(recorder_.AddAccount(), "token"));
  recorded.Notify();
  exporter.join();

  // A Notification may be notified only once, so the handler must go before anything else is sent.
  on_send_ = nullptr;
  TakeSent();
  EXPECT_THAT(Records(NextBatch()), ElementsAre("500", "501"));
}

// For each event code, how many recordings the batches hold or report as dropped.
std::map<int64_t, int64_t> Totals(const std::vector<Sent>& all_sent) {
  std::map<int64_t, int64_t> totals;
  for (const Sent& sent : all_sent) {
    for (const auto& record : sent.batch.records()) {
      const RecordDetails& details = record.event_details();
      int64_t count = details.high_frequency_count() + details.statistics().num_values();
      for (const auto& bucket : details.histogram_buckets()) count += bucket.count();
      const bool dropped = record.event_code() == RECORDER_RATE_LIMIT_EXCEEDED;
      // A drop report is credited to the event it describes: "3 event_descriptor: 500
      // high_frequency_count: 71" adds 71 to 500. A record without any count is a single instant
      // or duration event and adds 1.
      totals[dropped ? details.event_descriptor() : record.event_code()] += count > 0 ? count : 1;
    }
  }
  return totals;
}

TEST_F(RecorderTest, TotalsAreExactWhileOthersExportAndChangeSessionsAndAccounts) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  std::atomic<int32_t> account = recorder_.AddAccount();
  std::atomic<int64_t> accepted = 0;
  std::atomic<int> recording = kThreads;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        recorder_.AddInstantEvent(500);
        recorder_.IncrementHighFrequencyEvent(501, 1);
        recorder_.IncrementHighFrequencyDescriptorEvent(502, i % 3, nullptr, 1);
        recorder_.IncrementSummarizedMetric(503, i);
        recorder_.EndDurationEvent(recorder_.StartDurationEvent(504));
        recorder_.IncrementHistogramMetric(kFrameTime, i);
        // The account may be removed between reading its number and this call. Only calls that
        // report success are added, to be matched with the total for 600.
        accepted += recorder_.IncrementHighFrequencyEventForAccount(600, 1, account);
      }
      --recording;
    });
  }
  const auto meanwhile = [&](auto action) {
    threads.emplace_back([&, action] {
      // The disturbing actions stop after 300 turns, or sooner once the recording threads are
      // done.
      for (int i = 0; i < 300 && recording > 0; ++i) action(i);
    });
  };
  meanwhile([&](int i) { recorder_.StartNewSession(nullptr, /*export_first=*/i % 2); });
  meanwhile([&](int i) { recorder_.SetExperimentToken(absl::StrCat(i)); });
  // The new account exists before its number is published, and the old one is removed only after
  // that. Recording threads thus never read a number that has not been given out yet.
  meanwhile([&](int) { recorder_.RemoveAccount(account.exchange(recorder_.AddAccount())); });
  meanwhile([&](int) { clock_.Advance(SablewickRecorder::kExportPeriod); });
  meanwhile([&](int i) {
    recorder_.MergeSessionInvariants(FromText<SessionInvariants>("static_flags {}"));
    recorder_.MergeGlobalState(FromText<GlobalState>("live_games_state {}"));
    recorder_.SetMuffinetCookie(absl::StrCat(i));
    recorder_.AddTestCode(i);
  });
  for (std::thread& thread : threads) thread.join();
  // The final batch then carries the report of what this one drops.
  recorder_.StartNewSession(nullptr, /*export_first=*/true);
  recorder_.Shutdown();

  std::map<int64_t, int64_t> totals = Totals(sent_);
  for (const int64_t code : {500, 501, 502, 503, 504, 10008}) {
    // Each code is recorded once per round in each thread, so 4 * 3000 = 12000 must be sent or
    // reported as dropped. 10008 is the code under which kFrameTime is sent.
    EXPECT_EQ(totals[code], kThreads * kRounds) << code;
  }
  EXPECT_EQ(totals[600], accepted);
}

}  // namespace
}  // namespace sablewick::logging
