/*
 * Drives the client over a fake network manager whose network is a function given by the test: it
 * sees the request, may fill in a response, and returns how the exchange ended. PostThrough makes
 * a blocking call out of Send for the tests of requests and responses. BlockedClientTest holds a
 * worker inside the network function, so that cancelling and destruction can be tested while a
 * request is outstanding.
 */
#include "lumenlog/cplusplus/vorn_http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

#include "absl/synchronization/notification.h"
#include "vorn/testing/fake_network_manager.h"

namespace lumenlog {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Pair;
using ::testing::StartsWith;
using ::vorn::net::FakeNetworkManager;
using ::vorn::net::RequestResult;
using Exchange = FakeNetworkManager::Exchange;

// Blocks until the completion has run. `outcome` is declared before the client and so outlives it,
// and the client's destructor waits for the completion, which keeps the captured reference good.
absl::StatusOr<HttpResponse> PostThrough(FakeNetworkManager::Network network,
                                         AnswerLimits limits = {}) {
  std::promise<absl::StatusOr<HttpResponse>> outcome;
  VornHttpClient client(FakeNetworkManager::Create(std::move(network)));
  client.Send("https://Host/log?q", "request", {{"Name", "value"}}, limits,
              [&](absl::StatusOr<HttpResponse> response) { outcome.set_value(response); });
  return outcome.get_future().get();
}

TEST(VornHttpClient, PostsAndSplitsTheResponseHeaders) {
  const auto response = PostThrough(
      [](const Exchange& exchange) {
        // The URL reaches the network in canonical form, with "Host" in lower case.
        EXPECT_EQ(exchange.url.GetSpec(), "https://host/log?q");
        EXPECT_EQ(exchange.request.method, vorn::net::HttpMethod::kPost);
        EXPECT_EQ(exchange.request.body, "request");
        EXPECT_THAT(exchange.request.headers, ElementsAre(Pair("Name", "value")));
        EXPECT_EQ(exchange.request.max_response_body_size, 8u);
        // The test sets only the body size, so this is the default of header_lines.
        EXPECT_TRUE(exchange.request.want_header_lines);
        exchange.response_body = "response";
        // The first line is dropped as the status line. "odd" and the later "HTTP/2" have no colon
        // and end up unparsed, "A" is split at its first colon only, and the second "B" replaces
        // "old" with an empty value.
        exchange.header_lines = {"HTTP/1.1 200 OK", "B: old", "odd", "A: b: c", "HTTP/2", "B:"};
        return RequestResult::Ok();
      },
      {.max_body_size = 8});
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->status_code, 200);
  EXPECT_EQ(response->body, "response");
  EXPECT_THAT(response->headers, ElementsAre(Pair("A", " b: c"), Pair("B", "")));
  EXPECT_THAT(response->unparsed_headers, ElementsAre("odd", "HTTP/2"));
}

TEST(VornHttpClient, AnErrorStatusIsStillAResponse) {
  const auto response = PostThrough([](const Exchange&) { return RequestResult::Http(503); });
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->status_code, 503);
}

TEST(VornHttpClient, DescribesARequestWithoutAResponse) {
  // The second row shows that \x01 comes through unescaped, unlike the characters before it. The
  // last row has a code that is neither cancelled nor failed, to reach the fallback to kUnknown,
  // and has header lines to be listed.
  const struct {
    RequestResult result;
    std::vector<std::string> lines;
    absl::StatusCode code;
    const char* text;
  } cases[] = {
      {RequestResult::Cancelled(),
       {},
       absl::StatusCode::kCancelled,
       R"(, type: 0, code: 1, description: "", headers: ])"},
      {RequestResult::Failed("\a\b\t\n\v\f\r\"'\\\x01", 5),
       {},
       absl::StatusCode::kInternal,
       R"(, type: 0, code: 2, description: "\a\b\t\n\v\f\r\"\'\\)"
       "\x01\", headers: ]"},
      {{vorn::net::ResponseType::kNone, 9, "", 0},
       {"a", "b"},
       absl::StatusCode::kUnknown,
       ", type: 0, code: 9, description: \"\", headers: \n\t\ta\n\t\tb]"},
  };
  for (const auto& test : cases) {
    const absl::Status status = PostThrough([&](const Exchange& exchange) {
                                  exchange.header_lines = test.lines;
                                  return test.result;
                                }).status();
    EXPECT_EQ(status.code(), test.code);
    // Only the start and the end are compared, because the id between them is the manager's
    // choice.
    EXPECT_THAT(status.message(), AllOf(StartsWith("ResponseInfo[id: "), EndsWith(test.text)));
  }
}

// A client with one request whose worker is blocked until the test ends.
class BlockedClientTest : public testing::Test {
 protected:
  BlockedClientTest() {
    const auto block = [this](const Exchange&) {
      // A Notification may be notified only once, so the fixture allows for a single request.
      blocked_.Notify();
      release_.WaitForNotification();
      return RequestResult::Ok();
    };
    client_.emplace(FakeNetworkManager::Create(block, &manager_destroyed_));
    cancel_ = client_->Send("http://h/", "", {}, {}, [this](absl::StatusOr<HttpResponse> response) {
      outcomes_.push_back(response.status().code());
    });
    // Without this wait a test could cancel before a worker had taken up the request, and would
    // not meet a blocked worker.
    blocked_.WaitForNotification();
  }

  ~BlockedClientTest() override {
    // The worker has to be released first, or the manager could not finish winding down and the
    // wait below would never end.
    release_.Notify();
    client_.reset();
    // The manager may be destroyed on another thread after the client is gone. Its worker uses
    // members of this fixture, so they must stay until then.
    manager_destroyed_.WaitForNotification();
    // The handle has now outlived the client and the manager, and must do nothing. The single
    // outcome below also shows that neither repeated cancelling nor the released worker's late
    // result completes the request again.
    cancel_();
    EXPECT_THAT(outcomes_, ElementsAre(absl::StatusCode::kCancelled));
  }

  absl::Notification blocked_, release_, manager_destroyed_;
  std::vector<absl::StatusCode> outcomes_;
  std::optional<VornHttpClient> client_;
  HttpClient::CancelHandle cancel_;
};

TEST_F(BlockedClientTest, TheHandleCancelsAtOnce) {
  // The completion runs on this thread before the handle returns, so its outcome can be read at
  // once.
  cancel_();
  EXPECT_THAT(outcomes_, ElementsAre(absl::StatusCode::kCancelled));
}

TEST_F(BlockedClientTest, DestructionCancelsAndDoesNotWaitForTheWorker) {
  // The worker stays blocked until the fixture's destructor, so a client that waited for it would
  // hang here.
  client_.reset();
  EXPECT_THAT(outcomes_, ElementsAre(absl::StatusCode::kCancelled));
}

TEST(VornHttpClient, DestructionWaitsForARunningCompletion) {
  absl::Notification completing, destroyed;
  std::atomic<bool> completed = false;
  {
    VornHttpClient client(
        FakeNetworkManager::Create([](const Exchange&) { return RequestResult::Ok(); }));
    client.Send("http://h/", "", {}, {}, [&](absl::StatusOr<HttpResponse>) {
      completing.Notify();
      // Longer than the destructor waits for a worker that is merely blocked.
      destroyed.WaitForNotificationWithTimeout(absl::Milliseconds(500));
      // Set after the wait, so it is true below only if the destructor held on until the
      // completion had ended. `destroyed` is notified after that check, so a correct run sits out
      // the full 500 ms.
      completed = true;
    });
    // Makes sure that the completion is already running when the scope ends and the client is
    // destroyed.
    completing.WaitForNotification();
  }
  EXPECT_TRUE(completed);
  destroyed.Notify();
}

#ifndef _WIN32
// Windows has a network manager, so this case exists only on other platforms.
TEST(VornHttpClient, CannotBeCreatedWithoutAPlatformManager) {
  EXPECT_EQ(VornHttpClient::Create().status().code(), absl::StatusCode::kUnimplemented);
}
#endif

}  // namespace
}  // namespace lumenlog
