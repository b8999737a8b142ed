#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wininet.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "absl/cleanup/cleanup.h"
#include "absl/strings/escaping.h"
#include "absl/strings/str_replace.h"
#include "absl/synchronization/barrier.h"
#include "vorn/net/platform_network_manager.h"
#include "vorn/net/windowsnetworkmanager.h"
#include "vorn/net/wininet_connection_cache.h"
#include "vorn/testing/loopback_server_win.h"
#include "vorn/testing/reply.h"

// This program's import slots, through which it calls WinINet.
extern "C" {
extern decltype(&InternetOpenA) __imp_InternetOpenA;
extern decltype(&HttpAddRequestHeadersA) __imp_HttpAddRequestHeadersA;
extern decltype(&HttpSendRequestA) __imp_HttpSendRequestA;
extern decltype(&InternetReadFile) __imp_InternetReadFile;
}

namespace vorn::net {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Connection = LoopbackServer::Connection;

// Far beyond what any of the exchanges here takes.
constexpr absl::Duration kPatience = absl::Seconds(60);

// Swaps one WinINet function, for failures that no server can provoke.
template <typename Function>
class ScopedImport {
 public:
  ScopedImport(Function& slot, std::type_identity_t<Function> replacement) : slot_(slot) {
    DWORD previous;
    CHECK(VirtualProtect(&slot_, sizeof(slot_), PAGE_READWRITE, &previous));
    original_ = std::exchange(slot_, replacement);
  }
  ~ScopedImport() { slot_ = original_; }

 private:
  Function& slot_;
  Function original_;
};

template <DWORD kError, typename... Args>
BOOL FailWith(Args...) {
  SetLastError(kError);
  return FALSE;
}

class WindowsNetworkManagerTest : public testing::Test {
 protected:
  std::unique_ptr<Reply> Fetch(const std::string& url, const HttpRequest& request = {}) {
    auto reply = std::make_unique<Reply>();
    manager_->SendRequest(RequestUrl(url), request, reply->Callback());
    reply->Await();
    return reply;
  }

  // Fetches from a server that answers with `response`. What it got is left in `received_`.
  std::unique_ptr<Reply> Exchange(const std::string& response, const HttpRequest& request = {}) {
    received_.clear();
    const LoopbackServer server([&](const Connection& connection) {
      received_ = connection.request;
      connection.Write(response);
    });
    return Fetch(server.Url("/log?hasfast=true"), request);
  }

  std::string received_;
  const base::ReferentPtr<AbstractNetworkManager> manager_ = CreatePlatformNetworkManager(nullptr);
};

TEST_F(WindowsNetworkManagerTest, PostsAndHandsBackBodyAndHeaders) {
  const std::string binary("a\0\r\n\xff", 5);
  const auto reply = Exchange(ResponseBytes(201, binary, "X-Reply: b: c\r\n"),
                              {HttpMethod::kPost, {{"Authorization", "Bearer t"}}, binary});
  EXPECT_THAT(received_,
              AllOf(StartsWith("POST /log?hasfast=true HTTP/1.1\r\n"),
                    HasSubstr("\r\nUser-Agent: Vorn Network Agent\r\n"),
                    HasSubstr("\r\nAuthorization: Bearer t\r\n"), EndsWith("\r\n\r\n" + binary)));
  EXPECT_EQ(reply->Await(), RequestResult::Http(201));
  EXPECT_EQ(reply->body, binary);
  ASSERT_TRUE(reply->info.headers);
  EXPECT_EQ(reply->info.headers->lines().front(), "HTTP/1.1 201 Reason");
  EXPECT_THAT(reply->info.headers->lines(), Contains("X-Reply: b: c"));
}

TEST_F(WindowsNetworkManagerTest, SendsTheBodyWithEveryMethodButGet) {
  constexpr std::tuple<HttpMethod, const char*, const char*> kCases[] = {
      {HttpMethod::kPut, "PUT ", "\r\n\r\nbody"},
      {HttpMethod::kDelete, "DELETE ", "\r\n\r\nbody"},
      {HttpMethod::kGet, "GET ", "\r\n\r\n"},
      {HttpMethod{6}, "GET ", "\r\n\r\n"},
  };
  for (const auto& [method, start, end] : kCases) {
    Exchange(ResponseBytes(200, ""), {method, {}, "body"});
    EXPECT_THAT(received_, AllOf(StartsWith(start), EndsWith(end)));
  }
}

TEST_F(WindowsNetworkManagerTest, ReadsWholeBodiesOfEveryFraming) {
  std::string large;
  while (large.size() < 5'000'000) absl::StrAppend(&large, large.size(), ",");
  large.resize(5'000'000);
  std::string gzipped;
  ASSERT_TRUE(absl::Base64Unescape("H4sIAAAAAAAAA8tIzcnJBwCGphA2BQAAAA==", &gzipped));
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  const std::pair<std::string, std::string> cases[] = {
      {ResponseBytes(200, large), large},
      {ResponseBytes(200, gzipped, "Content-Encoding: gzip\r\n"), "hello"},
      {head + "\r\nuntil closed", "until closed"},
      {head + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1\r\nc\r\n0\r\n\r\n", "abc"},
      {"HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 9\r\n\r\n", ""},
  };
  for (const auto& [response, body] : cases) {
    const auto reply = Exchange(response);
    EXPECT_TRUE(reply->Await().ok()) << response.substr(0, 100);
    EXPECT_TRUE(reply->body == body) << response.substr(0, 100);
  }
}

TEST_F(WindowsNetworkManagerTest, ABodyBeyondTheLimitIsNeitherReadNorDelivered) {
  constexpr size_t kLimit = 1 << 20;
  HttpRequest bounded;
  bounded.max_response_body_size = kLimit;
  EXPECT_EQ(Exchange(ResponseBytes(200, std::string(kLimit, 'x')), bounded)->body.size(), kLimit);
  const std::string large(kLimit + 1, 'x');
  for (const std::string& response :
       {ResponseBytes(200, large), "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + large}) {
    const auto reply = Exchange(response, bounded);
    EXPECT_EQ(reply->Await(), RequestResult::Ok());
    EXPECT_EQ(reply->body.size(), 0u);
    EXPECT_TRUE(reply->info.headers);
  }

  absl::Notification hang_up;
  const LoopbackServer endless([&](const Connection& connection) {
    connection.Write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string block(1 << 16, 'x');
    while (!hang_up.HasBeenNotified() &&
           send(connection.socket, block.data(), block.size(), 0) > 0) {
    }
  });
  Reply reply;
  const RequestId id = manager_->SendRequest(RequestUrl(endless.Url()), bounded, reply.Callback());
  if (!reply.AwaitFor(kPatience)) manager_->CancelRequest(id);
  hang_up.Notify();
  EXPECT_EQ(reply.Await(), RequestResult::Ok());
  EXPECT_EQ(reply.body.size(), 0u);
}

TEST_F(WindowsNetworkManagerTest, HeaderLinesComeOnlyIfWanted) {
  HttpRequest request;
  request.want_header_lines = false;
  const auto reply = Exchange(ResponseBytes(200, "body", "X-Reply: b\r\n"), request);
  EXPECT_EQ(reply->Await(), RequestResult::Ok());
  EXPECT_EQ(reply->body, "body");
  EXPECT_FALSE(reply->info.headers);
}

TEST_F(WindowsNetworkManagerTest, OtherStatusesComeWithoutBodyOrHeaders) {
  for (int status : {207, 400, 401, 503}) {
    const auto reply = Exchange(ResponseBytes(status, "details"));
    EXPECT_EQ(reply->Await(), RequestResult::Http(status));
    EXPECT_EQ(reply->body, "");
    EXPECT_FALSE(reply->info.headers);
  }
}

TEST_F(WindowsNetworkManagerTest, ReportsARefusedConnection) {
  const std::string closed_port = LoopbackServer(nullptr).Url();
  EXPECT_EQ(Fetch(closed_port)->Await(),
            RequestResult::Failed("Status_ConnectFailed: 12029", 12029));
}

TEST_F(WindowsNetworkManagerTest, AHeaderWithALineBreakIsNeitherSentNorShown) {
  testing::internal::CaptureStderr();
  const auto reply =
      Exchange(ResponseBytes(200, ""),
               {HttpMethod::kPost, {{"Authorization", "Bearer secret\r\nX-Injected: 1"}}, "body"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reply->Await(), RequestResult::Failed("Status_Inval: CR, LF or NUL in a header", 0));
  EXPECT_EQ(received_, "");
}

TEST_F(WindowsNetworkManagerTest, NothingIsSentWithoutItsHeaders) {
  const ScopedImport failing(__imp_HttpAddRequestHeadersA, FailWith<ERROR_HTTP_INVALID_HEADER>);
  const auto reply = Exchange(ResponseBytes(200, ""),
                              {HttpMethod::kPost, {{"Authorization", "Bearer t"}}, "body"});
  EXPECT_EQ(reply->Await(), RequestResult::Failed("Status_ConnectFailed: 12153", 12153));
  EXPECT_EQ(received_, "");
}

TEST_F(WindowsNetworkManagerTest, AFailedCallWithoutAnErrorCodeIsStillAFailure) {
  const ScopedImport failing(__imp_HttpSendRequestA, FailWith<0>);
  EXPECT_EQ(Exchange("")->Await(), RequestResult::Failed("Status_ConnectFailed: 0", 0));
}

TEST_F(WindowsNetworkManagerTest, ABodyThatIsCutShortIsAFailure) {
  const std::string whole = ResponseBytes(200, std::string(5000, 'x'));
  EXPECT_EQ(Exchange(whole.substr(0, whole.size() - 1))->Await(),
            RequestResult::Failed("Status_DownloadFailed", ERROR_INTERNET_CONNECTION_ABORTED));

  const ScopedImport failing(__imp_InternetReadFile, FailWith<ERROR_INTERNET_TIMEOUT>);
  EXPECT_EQ(Exchange(whole)->Await(),
            RequestResult::Failed("Status_DownloadFailed", ERROR_INTERNET_TIMEOUT));
}

TEST_F(WindowsNetworkManagerTest, AnExceptionFailsOnlyItsRequest) {
  {
    const ScopedImport throwing(__imp_InternetReadFile,
                                [](auto...) -> BOOL { throw std::bad_alloc(); });
    EXPECT_EQ(Exchange(ResponseBytes(200, "body"))->Await(),
              RequestResult::Failed("Status_Exception: std::bad_alloc", 0));
  }
  {
    const ScopedImport throwing(__imp_InternetReadFile, [](auto...) -> BOOL { throw 7; });
    EXPECT_EQ(Exchange(ResponseBytes(200, "body"))->Await(),
              RequestResult::Failed("Status_Exception", 0));
  }
  const LoopbackServer server(
      [](const Connection& connection) { connection.Write(ResponseBytes(200, "body")); });
  manager_->SendRequest(RequestUrl(server.Url()), {},
                        [](std::string, const ResponseInfo&) { throw std::runtime_error("late"); });
  EXPECT_EQ(Fetch(server.Url())->body, "body");
}

TEST_F(WindowsNetworkManagerTest, CancellingEndsABodyThatIsComingIn) {
  absl::Notification streaming, cancelled;
  const LoopbackServer server([&](const Connection& connection) {
    const std::string block(1000, 'x');
    connection.Write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + block);
    streaming.Notify();
    cancelled.WaitForNotification();
    connection.Write(block);
  });
  Reply reply;
  const RequestId id = manager_->SendRequest(RequestUrl(server.Url()), {}, reply.Callback());
  streaming.WaitForNotification();
  EXPECT_TRUE(manager_->CancelRequest(id));
  EXPECT_EQ(reply.Await(), RequestResult::Cancelled());
  EXPECT_EQ(reply.body.size(), 0u);
  cancelled.Notify();
  manager_->CancelAllRequests();
}

TEST_F(WindowsNetworkManagerTest, KeepsTwentyRequestsInFlight) {
  absl::Barrier all_arrived(20);
  const LoopbackServer server([&](const Connection& connection) {
    all_arrived.Block();
    connection.Write(ResponseBytes(200, connection.request));
  });
  std::array<Reply, 20> replies;
  for (size_t i = 0; i < replies.size(); ++i) {
    manager_->SendRequest(RequestUrl(server.Url(absl::StrCat("/", i))), {}, replies[i].Callback());
  }
  for (size_t i = 0; i < replies.size(); ++i) {
    EXPECT_EQ(replies[i].Await(), RequestResult::Ok());
    EXPECT_THAT(replies[i].body, StartsWith(absl::StrCat("GET /", i, " ")));
  }
}

TEST(WindowsNetworkManagerTimeouts, EndEveryRequestThatAServerHoldsUp) {
  constexpr WininetTimeouts kShort = {.connect = absl::Seconds(5), .transfer = absl::Seconds(1)};
  const auto manager = base::MakeReferent<WindowsNetworkManager>(nullptr, kShort);
  const auto fetch = [&](const std::string& url, const HttpRequest& request = {}) {
    Reply reply;
    const RequestId id = manager->SendRequest(RequestUrl(url), request, reply.Callback());
    if (!reply.AwaitFor(kPatience)) {
      ADD_FAILURE() << "Still waiting for " << url;
      // Calls back now. The worker goes on until the server hangs up.
      manager->CancelRequest(id);
    }
    return RequestResult(reply.Await());
  };
  // Wine reports a receive that timed out as an aborted connection, and a send by the socket's
  // code.
  const RequestResult receive_timed_out =
      RequestResult::Failed("Status_ConnectFailed: 12030", ERROR_INTERNET_CONNECTION_ABORTED);
  const RequestResult send_timed_out =
      RequestResult::Failed("Status_ConnectFailed: 10060", WSAETIMEDOUT);

  absl::Notification hang_up;
  const LoopbackServer silent([&](const Connection&) { hang_up.WaitForNotification(); });
  const LoopbackServer no_content([&](const Connection& connection) {
    connection.Write("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\nleft over");
    hang_up.WaitForNotification();
  });
  const LoopbackServer deaf(nullptr);
  const absl::Cleanup release = [&] { hang_up.Notify(); };

  EXPECT_EQ(fetch(silent.Url()), receive_timed_out);
  // The kept connection still holds the body, which it takes for the start of the next response.
  EXPECT_EQ(fetch(no_content.Url()), RequestResult::Http(204));
  EXPECT_EQ(fetch(no_content.Url()), receive_timed_out);
  // More than the sockets' buffers take.
  EXPECT_EQ(fetch(deaf.Url(), {HttpMethod::kPost, {}, std::string(64 << 20, 'x')}), send_timed_out);
}

TEST(WindowsNetworkManagerTimeouts, NoRequestOutlastsItsDeadline) {
  // Far shorter than the other time-outs, so that only the deadline can end the requests.
  constexpr WininetTimeouts kTimeouts = {.exchange = absl::Seconds(2)};
  const struct {
    const char* server;
    // Without them, the server accepts the connection and never answers the TLS hello. With them
    // it keeps sending a little, the byte each time, until the client or the test hangs up.
    const char* head;
    const char* byte;
    // Whether the worker lets go of the connection. Under Wine no call returns that waits for a
    // TLS handshake or for the response's headers, until the server hangs up.
    bool dropped;
  } kCases[] = {
      {"silent in the handshake", nullptr, nullptr, false},
      {"trickling headers", "HTTP/1.1 200 OK\r\nX-Slow: ", "x", false},
      {"trickling the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "x", true},
      {"trickling chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n",
       true},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.server);
    const auto manager = base::MakeReferent<WindowsNetworkManager>(nullptr, kTimeouts);
    absl::Notification hang_up, dropped;
    const auto trickle = [&](const Connection& connection) {
      connection.Write(test.head);
      while (!hang_up.WaitForNotificationWithTimeout(absl::Milliseconds(200))) {
        if (send(connection.socket, test.byte, strlen(test.byte), 0) <= 0) return dropped.Notify();
      }
    };
    const LoopbackServer server(test.head ? LoopbackServer::Handler(trickle) : nullptr);
    const std::string url =
        test.head ? server.Url() : absl::StrReplaceAll(server.Url(), {{"http:", "https:"}});
    const absl::Cleanup release = [&] { hang_up.Notify(); };

    Reply reply;
    manager->SendRequest(RequestUrl(url), {HttpMethod::kPost, {}, "body"}, reply.Callback());
    ASSERT_TRUE(reply.AwaitFor(kPatience));
    EXPECT_EQ(reply.Await(), BlockingRequest::DeadlinePassed());
    EXPECT_EQ(reply.body, "");
    if (test.dropped) {
      EXPECT_TRUE(dropped.WaitForNotificationWithTimeout(kPatience));
    }
  }
}

TEST(WindowsNetworkManagerDeathTest, NeedsASession) {
  const ScopedImport failing(__imp_InternetOpenA, [](auto...) -> HINTERNET { return nullptr; });
  EXPECT_DEATH(CreatePlatformNetworkManager(nullptr),
               "expression='session_handle_ != 0' Couldn't open a WININET session.");
}

TEST(WininetConnectionCache, SharesAConnectionOnlyWhileItIsInUse) {
  const WininetHandle session = OpenWininetSession();
  WininetConnectionCache cache(session.get());
  const auto connect = [&](const char* url) {
    base::ReferentPtr<WininetConnection> connection;
    EXPECT_EQ(cache.GetConnection(RequestUrl(url), connection), RequestResult::Ok()) << url;
    return connection;
  };
  auto first = connect("https://localhost/a");
  EXPECT_EQ(connect("https://localhost:443/b").get(), first.get());
  for (const char* other :
       {"http://localhost:443", "https://localhost:8443", "https://127.0.0.1"}) {
    EXPECT_NE(connect(other).get(), first.get()) << other;
    EXPECT_TRUE(connect(other)->secure()) << other;
  }
  EXPECT_FALSE(connect("http://localhost")->secure());

  const base::WeakRef weak(first);
  first.Reset();
  EXPECT_FALSE(weak.Lock());
  EXPECT_TRUE(connect("https://localhost/a"));
}

}  // namespace
}  // namespace vorn::net
