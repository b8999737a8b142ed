/*
 * Checks over loopback connections how the HTTP client behaves on Windows when a server stalls and
 * when the process ends. Two tests hold a response back, then destroy the client or let the
 * exchange time out, and look at the resulting status or log store. Two more call into a DLL and
 * leave through std::exit in a child process, where a crash would show as a wrong exit code.
 * Notifications order the steps of the test and the server's handler.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "absl/cleanup/cleanup.h"
#include "absl/synchronization/notification.h"
#include "lumenlog/cplusplus/portable_tarnwell_uploader.h"
#include "lumenlog/cplusplus/store/in_memory_log_store.h"
#include "lumenlog/cplusplus/tarnwell_logger.h"
#include "lumenlog/cplusplus/vorn_http_client.h"
#include "vorn/net/windowsnetworkmanager.h"
#include "vorn/testing/loopback_server_win.h"

namespace lumenlog {
namespace {

using ::vorn::net::LoopbackServer;

// A server that takes one request and never answers it.
struct SilentServer {
  // Runs before the members are destroyed, so the handler is released before the server goes away.
  ~SilentServer() { hang_up.Notify(); }

  absl::Notification request_arrived, hang_up;
  // Declared last: the handler uses both notifications, so they must be built before the server
  // and outlive it.
  LoopbackServer server{[this](const LoopbackServer::Connection&) {
    request_arrived.Notify();
    hang_up.WaitForNotification();
  }};
};

TEST(VornHttpClientOnWindows, DestructionDoesNotWaitForASilentServer) {
  SilentServer silent;
  // Outlives the client, whose destruction may still run the callback. It starts as OK, so a
  // callback that never ran would fail the test.
  absl::Status outcome;
  {
    const std::unique_ptr<VornHttpClient> client = VornHttpClient::Create().value();
    client->Send(silent.server.Url(), "body", {}, {},
                 [&](absl::StatusOr<HttpResponse> response) { outcome = response.status(); });
    // Makes sure that the client is destroyed with its request under way, not before it was sent.
    silent.request_arrived.WaitForNotification();
  }
  EXPECT_EQ(outcome.code(), absl::StatusCode::kCancelled);
}

// The log events that a request to the collector carried.
std::vector<std::string> EventsOf(const std::string& request) {
  LogRequest posted;
  CHECK(posted.ParseFromString(request.substr(request.find("\r\n\r\n") + 4)));
  std::vector<std::string> events;
  for (const auto& event : posted.log_event()) events.push_back(event.source_extension());
  return events;
}

TEST(VornHttpClientOnWindows, AnUploadCutShortAtItsDeadlineKeepsItsEventsForTheNext) {
  absl::Notification hang_up;
  std::atomic<int> connections = 0;
  std::string delivered;
  // The first answer trickles its headers for as long as the client listens; the second is whole.
  vorn::net::LoopbackServer server([&](const vorn::net::LoopbackServer::Connection& connection) {
    if (connections++ == 0) {
      connection.Write("HTTP/1.1 200 OK\r\nX-Slow: ");
      // Adds a byte to the unfinished header line every 200 ms, so the headers never end although
      // data keeps coming. A failed send means that the client is gone.
      while (!hang_up.WaitForNotificationWithTimeout(absl::Milliseconds(200))) {
        if (send(connection.socket, "x", 1, 0) <= 0) return;
      }
      return;
    }
    delivered = connection.request;
    connection.Write(vorn::net::ResponseBytes(200, ""));
  });
  // Declared after the server so that it runs first, also when an ASSERT returns early.
  const absl::Cleanup release = [&] { hang_up.Notify(); };

  LogStoreConfig config;
  config.log_context.set_log_source(
      wireless_torvik_lumen_lumenlog::LogSourceEnum::SABLEWICK_RECORDER);
  InMemoryLogStore store(config);
  ASSERT_TRUE(TarnwellLogger(&store).Log("batch").ok());
  const auto uploader = PortableTarnwellUploader::Create(
      std::make_unique<VornHttpClient>(vorn::base::MakeReferent<vorn::net::WindowsNetworkManager>(
          nullptr, vorn::net::WininetTimeouts{.exchange = absl::Seconds(2)})),
      [] { return ""; }, server.Url("/log"));

  EXPECT_EQ(uploader->Upload(&store).code(), absl::StatusCode::kInternal);
  ASSERT_NE(*store.GetNextBatch(), nullptr);
  uploader->ResetNotBefore();
  EXPECT_TRUE(uploader->Upload(&store).ok());
  EXPECT_EQ(*store.GetNextBatch(), nullptr);
  // One connection for each Upload: the client made no further attempt of its own.
  EXPECT_EQ(connections, 2);
  EXPECT_THAT(EventsOf(delivered), testing::ElementsAre("batch"));
}

template <typename... Args>
void CallProbe(const char* name, Args... args) {
  // The library is never freed, so it stays loaded until the process exits.
  void* function =
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("vorn_exit_probe.dll"), name));
  CHECK(function != nullptr);
  // The cast checks nothing: the deduced argument types must be exactly the parameters of the
  // exported function.
  reinterpret_cast<void (*)(Args...)>(function)(args...);
}

TEST(ProcessExitDeathTest, ADllsStaticClientNeitherWaitsNorKeepsItsCallerWaiting) {
  const auto run = [] {
    SilentServer silent;
    CallProbe("post_with_static_client", silent.server.Url().c_str());
    silent.request_arrived.WaitForNotification();
    // Does not unwind the stack, so `silent` is not destroyed and its server still withholds the
    // answer during exit.
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "Last post: The process is exiting");
}

TEST(ProcessExitDeathTest, ADllsSingletonsAreLeftAloneAfterItsThreadsWereEnded) {
  const auto run = [] {
    // Windows ends the other threads of an exiting process before DLLs are detached, so the parked
    // thread can no longer leave the singleton.
    CallProbe("park_thread_in_singleton");
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace lumenlog
