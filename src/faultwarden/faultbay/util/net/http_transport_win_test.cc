#include <winsock2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <limits>
#include <regex>
#include <thread>

#include "faultbay/testing/log_capture.h"
#include "faultbay/util/net/http_transport.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

using testing::EndsWith;
using testing::Eq;
using testing::HasSubstr;
using testing::Matcher;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

// Wine's WinHTTP sends no chunk before it has the response, so chunked requests get theirs early.
constexpr char kEndOfHead[] = "\r\n\r\n";
// Never sent by a transport.
constexpr char kNeverSent[] = "\x01";
// How long a request that should end may take before the test gives up on it.
constexpr auto kPatience = std::chrono::seconds(120);

// Gives its pieces in turn, splitting those that do not fit, and then `at_end`.
class ScriptedBody final : public HTTPRequestBody {
 public:
  explicit ScriptedBody(std::deque<std::string> pieces, int at_end = 0)
      : pieces_(std::move(pieces)), at_end_(at_end) {}

  FileOperationResult ReadChunk(uint8_t* buffer, size_t max_size) override {
    if (pieces_.empty()) return at_end_;
    const size_t size = pieces_.front().copy(reinterpret_cast<char*>(buffer), max_size);
    if (pieces_.front().erase(0, size).empty()) pieces_.pop_front();
    return size;
  }

 private:
  std::deque<std::string> pieces_;
  int at_end_;
};

std::string Response(int status, const std::string& body = "") {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

// Holds a loopback port, and talks to the transport in raw bytes.
class HTTPTransportTest : public testing::Test {
 protected:
  HTTPTransportTest() {
    WSADATA data;
    CHECK(WSAStartup(MAKEWORD(2, 2), &data) == 0);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    CHECK(bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0);
    CHECK(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~HTTPTransportTest() override { closesocket(listener_); }

  // How an answer goes on for as long as the transport listens.
  enum class Tail { kNone, kTrickle, kFlood, kSilence };

  // Takes one connection, answers `pause` after it has read `answer_after`, and then reads on until
  // the transport hangs up. The result is all that was read. A trickle goes on with a byte every
  // 50 ms, a flood with as much as the transport takes, and a silence with nothing, not even the
  // end.
  std::future<std::string> Serve(std::string answer_after, std::string response,
                                 Tail tail = Tail::kNone,
                                 std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    listen(listener_, 1);
    return std::async(std::launch::async, [=, this] {
      const SOCKET peer = accept(listener_, nullptr, nullptr);
      std::string request;
      const auto read_more = [&] {
        char buffer[4096];
        const int size = recv(peer, buffer, sizeof(buffer), 0);
        if (size > 0) request.append(buffer, size);
        return size > 0;
      };
      while (request.find(answer_after) == request.npos && read_more()) continue;
      std::this_thread::sleep_for(pause);
      send(peer, response.data(), response.size(), 0);
      const std::string flood(1 << 16, 'x');
      while (tail == Tail::kTrickle && send(peer, "x", 1, 0) == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      while (tail == Tail::kFlood && send(peer, flood.data(), flood.size(), 0) > 0) continue;
      if (tail != Tail::kSilence) shutdown(peer, SD_SEND);
      while (read_more()) continue;
      closesocket(peer);
      return request;
    });
  }

  HTTPRequest Post(std::deque<std::string> body, std::map<std::string, std::string> headers = {}) {
    return {.url = url_,
            .headers = std::move(headers),
            .body = std::make_unique<ScriptedBody>(std::move(body))};
  }

  bool Execute(HTTPRequest request) {
    return HTTPTransport::Create(std::move(request))->ExecuteSynchronously(&answer_);
  }

  // Stops the test program if the request has not ended within the patience.
  bool ExecuteOrGiveUp(HTTPRequest request) {
    auto executed = std::async(std::launch::async, [&] { return Execute(std::move(request)); });
    if (executed.wait_for(kPatience) != std::future_status::ready) {
      // Not through our log, which the test captures.
      GTEST_LOG_(FATAL) << "the request did not end";
    }
    return executed.get();
  }

  test::LogCapture log_;
  SOCKET listener_;
  std::string url_;
  std::string answer_ = "untouched";
};

TEST_F(HTTPTransportTest, SendsAFixedLengthBodyAndReadsALongAnswer) {
  const std::string body = std::string(99'997, 'b') + "end";
  const std::string answer = std::string(10'000, 'a') + '\0' + "z";
  auto served = Serve("bend", Response(203, answer));
  HTTPRequest request = Post({body}, {{"Content-Length", "100000"}, {"X-Note", "a b"}});
  request.method = "PUT";
  request.url += "/a/b?c=d#fragment";
  EXPECT_TRUE(Execute(std::move(request))) << log_.Take();
  EXPECT_EQ(answer_, answer);

  const std::string sent = served.get();
  const std::string head = sent.substr(0, sent.find(kEndOfHead) + 4);
  EXPECT_TRUE(sent == head + body);
  EXPECT_THAT(head, StartsWith("PUT /a/b?c=d HTTP/1.1\r\n"));
  EXPECT_THAT(head, HasSubstr("\r\nContent-Length: 100000\r\n"));
  EXPECT_THAT(head, HasSubstr("\r\nX-Note: a b\r\n"));
  EXPECT_THAT(head, Not(HasSubstr("Transfer-Encoding")));
  // Wine's kernel32.dll does not say that it is NT's.
  const std::regex agent(
      R"(Agent: Faultbay/0\.8\.0 WinHTTP/\d+(\.\d+){3}( Windows_NT/.* \(x64\))?\r)");
  EXPECT_TRUE(std::regex_search(head, agent)) << head;
}

TEST_F(HTTPTransportTest, SendsChunksWithoutAValidLength) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const std::string full(32768, 'f');
  for (const auto& headers : {std::map<std::string, std::string>{}, {{"Content-Length", "9x"}}}) {
    auto served = Serve(kEndOfHead, Response(200));
    EXPECT_TRUE(Execute(Post({letters, full + "g"}, headers))) << log_.Take();
    const std::string sent = served.get();
    EXPECT_THAT(sent, HasSubstr("\r\nTransfer-Encoding: chunked\r\n"));
    EXPECT_THAT(sent, Not(HasSubstr("9x")));
    EXPECT_THAT(sent, EndsWith("\r\n\r\n1a\r\n" + letters + "\r\n8000\r\n" + full +
                               "\r\n1\r\ng\r\n0\r\n\r\n"));
  }
}

TEST_F(HTTPTransportTest, FailsOnOtherStatusesWithoutReadingTheAnswer) {
  for (const int status : {204, 400, 503}) {
    const auto served = Serve("body", Response(status, status == 204 ? "" : "why"));
    EXPECT_FALSE(Execute(Post({"body"}, {{"Content-Length", "4"}})));
    EXPECT_THAT(log_.Take(), HasSubstr("] HTTP status " + std::to_string(status) + "\n"));
    EXPECT_EQ(answer_, "untouched");
  }
}

TEST_F(HTTPTransportTest, NeverFinishesARequestWhoseBodyFails) {
  auto served = Serve(kEndOfHead, Response(200));
  HTTPRequest request = Post({});
  request.body = std::make_unique<ScriptedBody>(std::deque<std::string>{"half"}, -1);
  EXPECT_FALSE(Execute(std::move(request)));
  EXPECT_THAT(served.get(), EndsWith("4\r\nhalf\r\n"));
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(HTTPTransportTest, SetsAnyTimeoutButANegativeOne) {
  constexpr struct {
    double timeout;
    bool set;
  } kCases[] = {
      {std::numeric_limits<double>::quiet_NaN(), true}, {1e300, true}, {0, true}, {-1e300, false}};
  for (const auto& [timeout, set] : kCases) {
    HTTPRequest request = Post({});
    request.timeout = timeout;
    // Nobody listens, so the request fails at the step after the timeouts.
    EXPECT_FALSE(Execute(std::move(request)));
    EXPECT_THAT(log_.Take(), HasSubstr(set ? "] WinHttpSendRequest: " : "] WinHttpSetTimeouts: "))
        << timeout;
  }
}

TEST_F(HTTPTransportTest, GivesUpOnASilentServerAfterTheTimeout) {
  const auto served = Serve(kNeverSent, "");
  HTTPRequest request = Post({"body"}, {{"Content-Length", "4"}});
  request.timeout = 0.5;
  EXPECT_FALSE(ExecuteOrGiveUp(std::move(request)));
  EXPECT_THAT(log_.Take(), HasSubstr("] WinHttpReceiveResponse: "));
}

TEST_F(HTTPTransportTest, AGoodStatusSucceedsWithWhatCameOfAnAnswerThatFallsSilent) {
  const auto served =
      Serve("body", "HTTP/1.1 200 X\r\nContent-Length: 10\r\n\r\nid", Tail::kSilence);
  HTTPRequest request = Post({"body"}, {{"Content-Length", "4"}});
  request.timeout = 0.5;
  EXPECT_TRUE(ExecuteOrGiveUp(std::move(request)));
  EXPECT_EQ(answer_, "id");
  EXPECT_THAT(log_.Take(), HasSubstr("] WinHttpQueryDataAvailable: "));
}

TEST_F(HTTPTransportTest, ReadsNoMoreOfTheAnswerThanItKeeps) {
  const std::string endless = "HTTP/1.1 200 X\r\nContent-Length: 4000000000\r\n\r\n";
  const struct {
    std::string response;
    Tail tail;
    std::string kept;
  } kCases[] = {
      {Response(200, "abcd"), Tail::kNone, "abcd"},
      {Response(200, "abcde"), Tail::kNone, "abcde"},
      {Response(200, "abcdef"), Tail::kNone, "abcde"},
      {endless, Tail::kFlood, "xxxxx"},
  };
  for (const auto& [response, tail, kept] : kCases) {
    auto served = Serve("body", response, tail);
    HTTPRequest request = Post({"body"}, {{"Content-Length", "4"}});
    request.max_response_size = 5;
    EXPECT_TRUE(ExecuteOrGiveUp(std::move(request))) << log_.Take();
    EXPECT_EQ(answer_, kept);
    // Ends only once the transport has hung up, with the rest of the answer unread.
    if (served.wait_for(kPatience) != std::future_status::ready) {
      GTEST_LOG_(FATAL) << "the transport did not hang up";
    }
  }
}

TEST_F(HTTPTransportTest, EndsTheExchangeAtItsDeadlineAndKeepsAGoodAnswerSoFar) {
  const std::string dribble = "HTTP/1.1 200 X\r\nContent-Length: 1000000\r\n\r\n";
  for (const bool answered : {false, true}) {
    answer_ = "untouched";
    const auto served = Serve(answered ? "body" : kNeverSent, answered ? dribble : "",
                              answered ? Tail::kTrickle : Tail::kNone);
    HTTPRequest request = Post({"body"}, {{"Content-Length", "4"}});
    // Long enough to leave the ending to the deadline, and short enough for the request to let go
    // of the silent server soon after.
    request.timeout = 5;
    request.deadline = 0.5;
    // A good status says that the server has the whole request.
    EXPECT_EQ(ExecuteOrGiveUp(std::move(request)), answered);
    EXPECT_THAT(answer_, answered ? Matcher<std::string>(MatchesRegex("x*")) : Eq("untouched"));
    EXPECT_THAT(log_.Take(), HasSubstr("] HTTP exchange cut short at its deadline of 0.5 s\n"))
        << answered;
  }
}

// The last bytes of a large body may still be on their way when the last write returns.
TEST_F(HTTPTransportTest, WaitsForTheAnswerUntilTheDeadlineAndTakesWhateverItSays) {
  const auto served =
      Serve("body", Response(200, kNeverSent), Tail::kNone, std::chrono::milliseconds(1500));
  HTTPRequest request = Post({"body"}, {{"Content-Length", "4"}});
  request.timeout = 0.5;
  request.deadline = 60;
  EXPECT_TRUE(ExecuteOrGiveUp(std::move(request))) << log_.Take();
  EXPECT_EQ(answer_, kNeverSent);
}

TEST_F(HTTPTransportTest, NamesTheStepThatFailed) {
  EXPECT_FALSE(Execute(Post({"refused"})));
  EXPECT_THAT(log_.Take(), HasSubstr("] WinHttpSendRequest: "));

  const auto served = Serve("unanswered", "");
  EXPECT_FALSE(Execute(Post({"unanswered"}, {{"Content-Length", "10"}})));
  EXPECT_THAT(log_.Take(), HasSubstr("] WinHttpReceiveResponse: "));

  url_ = "no url";
  EXPECT_FALSE(Execute(Post({})));
  EXPECT_THAT(log_.Take(), HasSubstr("] WinHttpCrackUrl: "));
}

TEST_F(HTTPTransportTest, RefusesHeadersThatCouldStartAnother) {
  const std::pair<const std::string, std::string> headers[] = {
      {"A", "b\r\nEvil: 1"}, {"A", "b\n"}, {"A\r", "b"}, {"A", {"b\0c", 3}}};
  for (const auto& header : headers) {
    EXPECT_FALSE(Execute(Post({}, {header})));
    EXPECT_THAT(log_.Take(), EndsWith("] HTTP header holds CR, LF or NUL\n"));
  }
}

}  // namespace
}  // namespace faultbay
