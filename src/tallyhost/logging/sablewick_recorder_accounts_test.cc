#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class AccountTest : public IdleRecorderTest {
 protected:
  // Calls each recording operation once, and returns how many succeeded.
  int RecordEveryKind(int32_t account) {
    auto summary = metricsrecorder::StatisticsAggregator::Create();
    summary.Add(3);
    const auto details = FromText<RecordDetails>("metric_value: 9");
    int count = recorder_.AddInstantEventForAccount(600, &details, account);
    count += recorder_.EndDurationEventForAccount(recorder_.StartDurationEvent(601), account);
    count += recorder_.AddDurationEventForAccount(602, absl::Seconds(1), &details, account);
    count += recorder_.IncrementHighFrequencyEventForAccount(603, 4, account);
    count +=
        recorder_.IncrementHighFrequencyDescriptorEventForAccount(604, 7, &details, 5, account);
    count += recorder_.IncrementHistogramMetricForAccount(kFrameTime, 1, &details, account);
    count += recorder_.IncrementSummarizedMetricForAccount(605, 1, &details, account);
    count +=
        recorder_.MergeSummarizedMetricForAccount(605, *summary.ToProto(), &details, account).ok();
    return count;
  }
};

TEST_F(AccountTest, RemovalSendsTheAccountsRecordsAtOnceWithItsToken) {
  EXPECT_EQ(recorder_.AddAccount(), 0);
  EXPECT_EQ(recorder_.AddAccount(), 1);
  recorder_.SetOAuthToken("primary");
  EXPECT_TRUE(recorder_.SetAccessTokenForAccount(1, "second"));
  EXPECT_EQ(RecordEveryKind(1), 8);
  EXPECT_TRUE(recorder_.RemoveAccount(1));

  ASSERT_THAT(sent_, SizeIs(1));
  EXPECT_EQ(sent_[0].transport, 2);
  EXPECT_EQ(sent_[0].token, "second");
  EXPECT_TRUE(sent_[0].now);
  EXPECT_THAT(
      Records(sent_[0].batch),
      ElementsAre(
          "600 metric_value: 9", "601", "602 metric_value: 9", "603 high_frequency_count: 4",
          "604 event_descriptor: 7 metric_value: 9 high_frequency_count: 5",
          "10008 metric_value: 9 histogram_buckets { range_start: 1 range_end: 2 count: 1 }",
          "605 metric_value: 9 statistics { num_values: 2 mean: 2 scaled_variance: 2 }"));
  EXPECT_THAT(log_.Take(), ElementsAre("I Removed account with ID: 1"));
  EXPECT_TRUE(recorder_.IsEmpty());
}

TEST_F(AccountTest, ARemovedAccountKeepsItsTransportAndItsId) {
  EXPECT_TRUE(recorder_.RemoveAccount(recorder_.AddAccount()));
  EXPECT_FALSE(recorder_.RemoveAccount(0));
  EXPECT_FALSE(recorder_.RemoveAccount(7));
  EXPECT_TRUE(recorder_.SetAccessTokenForAccount(0, "token"));
  EXPECT_FALSE(recorder_.SetAccessTokenForAccount(7, "token"));
  EXPECT_EQ(recorder_.AddAccount(), 1);
  EXPECT_THAT(sent_, IsEmpty());
  EXPECT_THAT(
      log_.Take(),
      ElementsAre("E INTERNAL: Failed to batch events.; Error when exporting metrics queue for "
                  "account with ID: 0",
                  "I Removed account with ID: 0",
                  "E Failed to remove account with ID: 0. Metrics Queue with account ID not found.",
                  "E Failed to remove account with ID: 7. Transport with account ID not found.",
                  "E Failed to set access token for account with ID: 7. Account ID not found."));
}

TEST_F(AccountTest, AnUnknownAccountRecordsNothing) {
  EXPECT_EQ(RecordEveryKind(7), 0);
  EXPECT_FALSE(recorder_.EndDurationEvent(0));
  EXPECT_TRUE(recorder_.IsEmpty());
  EXPECT_THAT(
      log_.Take(),
      ElementsAre(
          "E Failed to add instant event: 600 for account with ID: 7. Account ID not found.",
          "E Failed to end duration event: 0 for account with ID: 7. Account not found.",
          "E Failed to add duration event: 602 for account with ID: 7. Account not found.",
          "E Failed to increment high frequency event: 603 for account with ID: 7. Account not "
          "found.",
          "E Failed to increment high frequency descriptor event: 604 for account with ID: 7. "
          "Account not found.",
          "E Failed to increment histogram metric: 10008 for account with ID: 7. Account not "
          "found.",
          "E Failed to increment summarized metric: 605 for account with ID: 7. Account not found.",
          "E Failed to merge summarized metric: 605 for account with ID: 7. Account not found."));
}

TEST_F(AccountTest, RefusedValuesFail) {
  const int32_t account = recorder_.AddAccount();
  EXPECT_FALSE(recorder_.IncrementHistogramMetricForAccount(600, 1, nullptr, account));
  EXPECT_FALSE(recorder_.AddDurationEventForAccount(601, -absl::Nanoseconds(1), account));
  EXPECT_FALSE(recorder_.EndDurationEventForAccount(0, account));
  EXPECT_TRUE(recorder_.IsEmpty());
  EXPECT_THAT(
      log_.Take(),
      ElementsAre(
          "E Failed to increment histogram metric: 600 for account with ID: 0. No histogram found "
          "for that evnet code",
          "E Failed to add duration event: 601 for account with ID: 0. Duration is negative."));
}

}  // namespace
}  // namespace sablewick::logging
