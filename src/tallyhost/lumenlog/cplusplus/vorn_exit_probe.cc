// A DLL for the tests of process exit. Unlike a program's, a DLL's static destructors and exit
// handlers run after the system has ended the other threads.

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "absl/synchronization/mutex.h"
#include "absl/synchronization/notification.h"
#include "absl/time/clock.h"
#include "lumenlog/cplusplus/vorn_http_client.h"
#include "vorn/base/static_deleter.h"

namespace lumenlog {
namespace {

// Posts once more when it is destroyed, and waits for the outcome as the uploader does.
struct Poster {
  ~Poster() {
    std::promise<absl::Status> outcome;
    client->Send(url, "last", {}, {},
                 [&](absl::StatusOr<HttpResponse> reply) { outcome.set_value(reply.status()); });
    const std::string message(outcome.get_future().get().message());
    std::fprintf(stderr, "Last post: %s\n", message.c_str());
    std::fflush(stderr);
  }

  std::string url;
  std::unique_ptr<VornHttpClient> client = VornHttpClient::Create().value();
};

struct LockingSingleton {
  ~LockingSingleton() { absl::MutexLock lock(&mu); }

  absl::Mutex mu;
};

}  // namespace

extern "C" __declspec(dllexport) void post_with_static_client(const char* url) {
  static Poster poster{url};
  poster.client->Send(url, "first", {}, {}, [](absl::StatusOr<HttpResponse>) {});
}

extern "C" __declspec(dllexport) void park_thread_in_singleton() {
  static constinit std::atomic<LockingSingleton*> instance = nullptr;
  absl::Notification parked;
  std::thread([&parked] {
    absl::MutexLock lock(&vorn::base::GetSingleton<LockingSingleton>(instance, "Locking*").mu);
    parked.Notify();
    absl::SleepFor(absl::InfiniteDuration());
  }).detach();
  parked.WaitForNotification();
}

}  // namespace lumenlog
