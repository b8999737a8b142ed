/*
 * Runs the uploader against a fake HTTP client, a fake clock and an in-memory store, and checks
 * what one answer does to the returned status, the stored batch and the gate that holds back the
 * next upload. Most tests build a fresh Rig with one logged event, choose the client's answer and
 * call Upload, then look at the store, the recorded requests or CheckNotBefore. The tests advance
 * the clock by hand, so waits can be checked to the millisecond.
 */
#include "lumenlog/cplusplus/portable_tarnwell_uploader.h"

#include <limits>

#include "clock/fake_clock.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "lumenlog/cplusplus/fake_http_client.h"
#include "lumenlog/cplusplus/store/in_memory_log_store.h"
#include "lumenlog/cplusplus/tarnwell_logger.h"

namespace lumenlog {
namespace {

using ::absl::StatusCode;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;

LogStoreConfig Config() {
  LogStoreConfig config;
  config.log_context.set_log_source(
      wireless_torvik_lumen_lumenlog::LogSourceEnum::SABLEWICK_RECORDER);
  config.log_context.set_muffinet_cookie("context");
  return config;
}

// An uploader over a store that holds one event.
struct Rig {
  Rig() {
    // The raw pointer is taken before the uploader becomes the owner, so that tests can still set
    // answers and read requests. It is good only while `uploader` lives.
    auto owned = std::make_unique<FakeHttpClient>();
    client = owned.get();
    // The callback reads the `token` member when it is called, so a test can change the token
    // between two uploads.
    uploader = PortableTarnwellUploader::Create(
        std::move(owned), [this] { return token; }, "https://h/log", &clock);
    Log();
  }

  // A fatal assertion needs a function that returns void and cannot stand in a constructor, so the
  // constructor calls this helper.
  void Log() { ASSERT_TRUE(TarnwellLogger(&store).Log("batch").ok()); }
  bool HasEvents() { return *store.GetNextBatch() != nullptr; }

  // Declared before `uploader`, which holds the clock's address and, as the last member, is
  // destroyed first.
  brisant::FakeClock clock;
  InMemoryLogStore store{Config()};
  std::string token;
  FakeHttpClient* client;
  std::unique_ptr<PortableTarnwellUploader> uploader;
};

TEST(PortableTarnwellUploader, OutcomeDecidesStatusRetentionAndWait) {
  // The numbers given to Response are waits in milliseconds: 5000 shuts the gate for 5 s, a
  // negative wait counts as none, and 90,000,000 (25 hours) is cut to 86,400 s, one day. An empty
  // or malformed body gives 60 s. `kept` tells whether the event is still stored afterwards: 200
  // and 400 drop it, the other outcomes keep it for another try.
  const struct {
    absl::StatusOr<HttpResponse> answer;
    StatusCode code;
    bool kept;
    int wait_seconds;
  } kCases[] = {
      {FakeHttpClient::Response(200, 5000), StatusCode::kOk, false, 5},
      {FakeHttpClient::Response(200, -1), StatusCode::kOk, false, 0},
      {FakeHttpClient::Response(200, 90'000'000), StatusCode::kOk, false, 86'400},
      {FakeHttpClient::Response(200, std::numeric_limits<int64_t>::max()), StatusCode::kOk, false,
       86'400},
      {FakeHttpClient::Response(200, ""), StatusCode::kOk, false, 60},
      {FakeHttpClient::Response(200, "\xFF"), StatusCode::kOk, false, 60},
      {FakeHttpClient::Response(200, "\xF8\x07\x01"), StatusCode::kOk, false, 0},  // No wait field.
      {FakeHttpClient::Response(204, 0), StatusCode::kUnknown, true, 0},
      {FakeHttpClient::Response(400, ""), StatusCode::kInvalidArgument, false, 60},
      {FakeHttpClient::Response(401, 1000), StatusCode::kUnauthenticated, true, 1},
      {FakeHttpClient::Response(403, 0), StatusCode::kPermissionDenied, true, 0},
      {FakeHttpClient::Response(503, ""), StatusCode::kUnknown, true, 60},
      {absl::InternalError("no network"), StatusCode::kInternal, true, 0},
  };
  for (const auto& test : kCases) {
    // The loop binds by reference, so this difference is the row's index, which a failure message
    // then shows.
    SCOPED_TRACE(&test - kCases);
    Rig rig;
    rig.client->answer = test.answer;
    EXPECT_EQ(rig.uploader->Upload(&rig.store).code(), test.code);
    EXPECT_EQ(rig.HasEvents(), test.kept);
    if (test.wait_seconds > 0) {
      // The gate must still be shut 1 ms before the wait ends and open exactly at its end. For a
      // wait of 5 s the clock moves by 4,999 ms and then by 1 ms.
      rig.clock.Advance(absl::Seconds(test.wait_seconds) - absl::Milliseconds(1));
      EXPECT_FALSE(rig.uploader->CheckNotBefore().ok());
      rig.clock.Advance(absl::Milliseconds(1));
    }
    EXPECT_TRUE(rig.uploader->CheckNotBefore().ok());
  }
}

TEST(PortableTarnwellUploader, RequestCarriesTheContextTokenAndCookie) {
  Rig rig;
  // 503 keeps the event and a wait of 0 leaves the gate open, so the second Upload sends the same
  // event again.
  rig.client->answer = FakeHttpClient::Response(503, 0);
  rig.token = "secret";
  rig.uploader->SetMuffinetCookie("override");
  rig.uploader->Upload(&rig.store).IgnoreError();
  // An empty token leaves out the Authorization header, and an empty cookie falls back to the one
  // in the log context.
  rig.token = "";
  rig.uploader->SetMuffinetCookie("");
  rig.uploader->Upload(&rig.store).IgnoreError();

  ASSERT_EQ(rig.client->requests.size(), 2u);
  const auto& [url, headers, body, limits] = rig.client->requests[0];
  EXPECT_EQ(url, "https://h/log");
  // The service's answers are small.
  EXPECT_EQ(limits.max_body_size, 1u << 20);
  EXPECT_FALSE(limits.header_lines);
  EXPECT_THAT(headers, ElementsAre(Pair("Authorization", "Bearer secret")));
  EXPECT_EQ(body.muffinet_cookie(), "override");
  EXPECT_EQ(body.log_source(), 1518);
  EXPECT_EQ(body.request_time_ms(), absl::ToUnixMillis(rig.clock.TimeNow()));
  EXPECT_TRUE(body.has_client_info());
  EXPECT_EQ(body.log_event(0).source_extension(), "batch");
  EXPECT_THAT(rig.client->requests[1].headers, IsEmpty());
  EXPECT_EQ(rig.client->requests[1].body.muffinet_cookie(), "context");
}

TEST(PortableTarnwellUploader, SendsNothingFromAnEmptyStoreOrThroughAClosedGate) {
  Rig rig;
  rig.client->answer = FakeHttpClient::Response(200, 1000);
  ASSERT_TRUE(rig.uploader->Upload(&rig.store).ok());
  // The first upload emptied the store and shut the gate for 1 s. An empty store still counts as
  // success, even behind a shut gate.
  EXPECT_TRUE(rig.uploader->Upload(&rig.store).ok());
  rig.Log();
  const absl::Status refused = rig.uploader->Upload(&rig.store);
  EXPECT_EQ(refused.code(), StatusCode::kFailedPrecondition);
  EXPECT_THAT(std::string(refused.message()), StartsWith("Not valid for uploading until: 2023-11"));
  EXPECT_EQ(rig.client->requests.size(), 1u);

  // Opens the gate without moving the clock. The refused event was still stored, so the request
  // count goes from 1 to 2.
  rig.uploader->ResetNotBefore();
  EXPECT_TRUE(rig.uploader->Upload(&rig.store).ok());
  EXPECT_EQ(rig.client->requests.size(), 2u);
}

TEST(PortableTarnwellUploader, LateAnswerMovesTheGateButRemovesNothing) {
  Rig rig;
  // Without an answer the client leaves the request open, and Upload gives up at its 900 ms limit.
  rig.client->answer.reset();
  EXPECT_EQ(rig.uploader->Upload(&rig.store, absl::Milliseconds(900)).code(),
            StatusCode::kDeadlineExceeded);
  // Completes the request after Upload has returned. The wait it carries is still obeyed, but the
  // caller was already told of a failure, so the event stays for another try.
  rig.client->unanswered(FakeHttpClient::Response(200, 1000));
  EXPECT_FALSE(rig.uploader->CheckNotBefore().ok());
  EXPECT_TRUE(rig.HasEvents());
}

TEST(FormatHttpResponse, ListsHeadersButNotTheBody) {
  EXPECT_EQ(FormatHttpResponse({503, "body", {}, {}}), "HttpResponse[503]");
  // Headers are listed by name, so A comes before B although B is given first. Sections without
  // entries are left out, as above.
  EXPECT_EQ(FormatHttpResponse({503, "body", {{"B", "2"}, {"A", "1"}}, {"odd"}}),
            "HttpResponse[503]\n\tHeaders:\n\t\tA: 1\n\t\tB: 2\n\tUnparsed headers:\n\t\todd");
}

}  // namespace
}  // namespace lumenlog
