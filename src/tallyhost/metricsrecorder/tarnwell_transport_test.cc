/*
 * Drives the transport against an in-memory store, a fake HTTP client and a fake clock, then
 * inspects the requests that the client recorded. The tests cover the wait that a server can ask
 * for, experiment ids and the cookie. The clock is never advanced, so a wait does not run out
 * during a test.
 */
#include "metricsrecorder/tarnwell_transport.h"

#include <vector>

#include "clock/fake_clock.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "lumenlog/cplusplus/fake_http_client.h"
#include "lumenlog/cplusplus/store/in_memory_log_store.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::lumenlog::FakeHttpClient;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class TarnwellTransportTest : public testing::Test {
 protected:
  const lumenlog::LogRequest& LastRequest() { return client_->requests.back().body; }

  brisant::FakeClock clock_;
  lumenlog::InMemoryLogStore store_{{lumenlog::LogContext(), 1000}};
  // Declared before transport_, whose initializer sets it; the other way round, this null would
  // overwrite the pointer.
  FakeHttpClient* client_ = nullptr;
  TarnwellTransport transport_{&store_, std::make_unique<lumenlog::TarnwellLogger>(&store_),
                               [this](lumenlog::AuthTokenCallback token_callback) {
                                 auto client = std::make_unique<FakeHttpClient>();
                                 // Taken before the move below, which leaves the unique_ptr null.
                                 client_ = client.get();
                                 return lumenlog::PortableTarnwellUploader::Create(
                                     std::move(client), std::move(token_callback), "", &clock_);
                               }};
};

TEST_F(TarnwellTransportTest, ClosedGateKeepsTheBatchForSendNow) {
  // The upload succeeds, but the answer also asks for a wait, which closes the gate for the next
  // Send.
  client_->answer = FakeHttpClient::Response(200, 1000);
  ASSERT_TRUE(transport_.Send("first", {}).ok());

  const absl::Status held = transport_.Send("second", {});
  EXPECT_EQ(held.code(), absl::StatusCode::kFailedPrecondition);
  EXPECT_THAT(std::string(held.message()),
              StartsWith("Failed to send request to Tarnwell: Not valid for uploading until: "));

  ASSERT_TRUE(transport_.SendNow("third", {}).ok());
  // Two requests for three sends: the held batch reached the store but not the client.
  EXPECT_EQ(client_->requests.size(), 2u);
  std::vector<std::string> batches;
  for (const auto& event : LastRequest().log_event()) batches.push_back(event.source_extension());
  // The first batch left the store once delivered, and the held one goes ahead of the newer.
  EXPECT_THAT(batches, ElementsAre("second", "third"));
}

TEST_F(TarnwellTransportTest, ExtraExperimentIdsTravelInTheClear) {
  ExportOptions options;
  options.extra_experiment_ids = {7};
  ASSERT_TRUE(transport_.Send("", options).ok());
  EXPECT_TRUE(LastRequest().log_event(0).experiment_ids().has_clear_blob());
}

TEST_F(TarnwellTransportTest, CookieLastsUntilAnEmptyOneReplacesIt) {
  const struct {
    std::optional<std::string> given;
    std::string sent;
  } kSteps[] = {{"cookie", "cookie"}, {std::nullopt, "cookie"}, {"", ""}};
  // The steps share one transport, so the second sends the cookie that the first one set.
  for (const auto& [given, sent] : kSteps) {
    ExportOptions options;
    options.muffinet_cookie = given;
    ASSERT_TRUE(transport_.Send("", options).ok());
    EXPECT_EQ(LastRequest().muffinet_cookie(), sent);
  }
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
