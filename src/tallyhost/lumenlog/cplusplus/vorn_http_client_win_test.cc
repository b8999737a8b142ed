#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "absl/synchronization/notification.h"
#include "lumenlog/cplusplus/vorn_http_client.h"
#include "vorn/testing/loopback_server_win.h"

namespace lumenlog {
namespace {

using ::vorn::net::LoopbackServer;

// A server that takes one request and never answers it.
struct SilentServer {
  ~SilentServer() { hang_up.Notify(); }

  absl::Notification request_arrived, hang_up;
  LoopbackServer server{[this](const LoopbackServer::Connection&) {
    request_arrived.Notify();
    hang_up.WaitForNotification();
  }};
};

TEST(VornHttpClientOnWindows, DestructionDoesNotWaitForASilentServer) {
  SilentServer silent;
  absl::Status outcome;
  {
    const std::unique_ptr<VornHttpClient> client = VornHttpClient::Create().value();
    client->Send(silent.server.Url(), "body", {}, {},
                 [&](absl::StatusOr<HttpResponse> response) { outcome = response.status(); });
    silent.request_arrived.WaitForNotification();
  }
  EXPECT_EQ(outcome.code(), absl::StatusCode::kCancelled);
}

template <typename... Args>
void CallProbe(const char* name, Args... args) {
  void* function =
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("vorn_exit_probe.dll"), name));
  CHECK(function != nullptr);
  reinterpret_cast<void (*)(Args...)>(function)(args...);
}

TEST(ProcessExitDeathTest, ADllsStaticClientNeitherWaitsNorKeepsItsCallerWaiting) {
  const auto run = [] {
    SilentServer silent;
    CallProbe("post_with_static_client", silent.server.Url().c_str());
    silent.request_arrived.WaitForNotification();
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "Last post: The process is exiting");
}

TEST(ProcessExitDeathTest, ADllsSingletonsAreLeftAloneAfterItsThreadsWereEnded) {
  const auto run = [] {
    CallProbe("park_thread_in_singleton");
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace lumenlog
