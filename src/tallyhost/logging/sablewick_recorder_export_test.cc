/*
 * Checks what reaches the transport and the log when records are dropped, queues are empty or an
 * upload is rejected. Tests fill recorder_, then trigger a regular export with Tick or the final
 * one with Shutdown, and compare the batches sent. on_send_ sets the transport's answer, and log_
 * shows the status in which each failed export ended.
 */
#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using ExportTest = IdleRecorderTest;

// Accepts only an empty token, so an upload fails until the retry has cleared it.
absl::Status RejectTokens(const Sent& sent) {
  return sent.token.empty() ? absl::OkStatus() : absl::UnauthenticatedError("expired");
}

std::string PrimaryFailure(std::string_view status) {
  return absl::StrCat("E ", status, "; Error when exporting primary metrics queue.");
}

// A batch keeps the first 30 instant events of a code: of 35 the values 0 to 29 stay and 5 are
// dropped, and of the account's 32 it drops 2.
TEST_F(ExportTest, DroppedRecordsAreReportedInTheNextBatchOfTheSameDestination) {
  const int32_t account = recorder_.AddAccount();
  for (int i = 0; i < 35; ++i) recorder_.AddInstantEventWithMetric(500, i);
  for (int i = 0; i < 32; ++i) recorder_.AddInstantEventForAccount(600, nullptr, account);

  std::vector<Sent> sent = Tick();
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_THAT(sent[0].batch.records(), SizeIs(30));
  EXPECT_EQ(Records(sent[0].batch).back(), "500 metric_value: 29");
  EXPECT_THAT(Records(sent[1].batch), AllOf(SizeIs(30), Each("600")));

  // Event 3 carries the dropped code as its descriptor and the number dropped as its count. Each
  // report stays with its own destination.
  sent = Tick();
  ASSERT_THAT(sent, SizeIs(2));
  EXPECT_THAT(Records(sent[0].batch),
              ElementsAre("3 event_descriptor: 500 high_frequency_count: 5"));
  EXPECT_THAT(Records(sent[1].batch),
              ElementsAre("3 event_descriptor: 600 high_frequency_count: 2"));
  // The reports were sent whole and caused no further ones, so nothing is left to export.
  EXPECT_THAT(Tick(), IsEmpty());
}

TEST_F(ExportTest, AnEmptyQueueIsLoggedAndStopsNoOther) {
  recorder_.AddAccount();
  // The event goes to the second account. The primary queue and account 0 stay empty, and each
  // logs its own failure.
  recorder_.AddInstantEventForAccount(600, nullptr, recorder_.AddAccount());
  EXPECT_THAT(Records(NextBatch()), ElementsAre("600"));
  EXPECT_THAT(log_.Take(), ElementsAre(PrimaryFailure("INTERNAL: Failed to batch events."),
                                       "E INTERNAL: Failed to batch events.; Error when exporting "
                                       "metrics queue for account with ID: 0"));
}

TEST_F(ExportTest, OnlyTheFinalExportIsRetriedWithoutTheToken) {
  on_send_ = RejectTokens;
  recorder_.SetOAuthToken("token");
  recorder_.SetMuffinetCookie("cookie");
  recorder_.MergeGlobalState(FromText<GlobalState>("emulator_refresh_rate: 60"));
  recorder_.AddInstantEvent(500);
  // One send means no retry, and event 500 is not queued again.
  EXPECT_THAT(Tick(), SizeIs(1));
  EXPECT_THAT(log_.Take(), ElementsAre(PrimaryFailure("UNAUTHENTICATED: expired")));

  recorder_.Shutdown();
  ASSERT_THAT(sent_, SizeIs(2));
  EXPECT_EQ(sent_[0].token, "token");
  const Sent& retry = sent_[1];
  EXPECT_TRUE(retry.now);
  EXPECT_EQ(retry.token, "");
  EXPECT_EQ(retry.options.muffinet_cookie, "cookie");
  // The retry carries only the event that reports it, not the records of the rejected batch.
  EXPECT_THAT(Records(retry.batch), ElementsAre("8"));
  // The clock has not moved between the two sends, so equal timing shows that both are measured
  // from the same session start.
  EXPECT_EQ(Timing(retry.batch, 0), Timing(sent_[0].batch, 0));
  EXPECT_EQ(retry.batch.session_info().session_id(), sent_[0].batch.session_info().session_id());
  EXPECT_EQ(retry.batch.global_state().emulator_refresh_rate(), 60);
  EXPECT_THAT(log_.Take(),
              ElementsAre(PrimaryFailure(
                  "INTERNAL: Export failed with unauthenticated error, but retry with an empty "
                  "access token succeeded. The previous access token has been discarded.")));
}

TEST_F(ExportTest, AFailedRetryIsNotRetried) {
  on_send_ = [](const Sent&) { return absl::UnauthenticatedError("never"); };
  recorder_.Shutdown();
  // The final send and one retry: a second rejection ends the export.
  EXPECT_THAT(sent_, SizeIs(2));
  EXPECT_THAT(log_.Take(),
              ElementsAre(PrimaryFailure("INTERNAL: Export failed with unauthenticated error, and "
                                         "retry with an empty access token failed due to: never")));
}

TEST_F(ExportTest, AnotherKindOfTransportIsNotRetried) {
  struct OtherTransport : TransportInterface {
    MOCK_METHOD(absl::Status, Send, (std::string_view, metricsrecorder::ExportOptions), (override));
    MOCK_METHOD(absl::Status, SendNow, (std::string_view, metricsrecorder::ExportOptions),
                (override));
  };
  // The strict mock fails the test on a call to Send, and WillOnce on a second SendNow.
  auto transport = std::make_unique<testing::StrictMock<OtherTransport>>();
  // Set before the move below, which leaves this pointer null.
  EXPECT_CALL(*transport, SendNow).WillOnce(testing::Return(absl::UnauthenticatedError("")));
  recorder_.AddInstantEvent(500);
  recorder_.SetTransport(std::move(transport));
  recorder_.SetOAuthToken("ignored");
  recorder_.Shutdown();
  EXPECT_THAT(sent_, IsEmpty());
  // The log names the reason for giving up in place of the transport's own status.
  EXPECT_THAT(log_.Take(),
              ElementsAre(PrimaryFailure(
                  "INTERNAL: Retry failed due to transport not being a TarnwellTransport.")));
}

}  // namespace
}  // namespace sablewick::logging
