#include "vorn/net/pooled_network_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "absl/synchronization/blocking_counter.h"
#include "vorn/port/platform.h"
#include "vorn/testing/fake_network_manager.h"
#include "vorn/testing/reply.h"

namespace vorn::net {
namespace {

using Exchange = FakeNetworkManager::Exchange;

RequestId Send(const base::ReferentPtr<AbstractNetworkManager>& manager,
               ResponseCallback callback) {
  return manager->SendRequest(RequestUrl("http://h/"), {}, std::move(callback));
}

RequestResult Answer(const Exchange& exchange) {
  exchange.response_body = "body";
  return RequestResult::Ok();
}

TEST(PooledNetworkManager, RunsTwentyAtOnceAndNeverPerformsOneCancelledInTheQueue) {
  absl::BlockingCounter all_busy(20);
  absl::Notification go_on;
  std::atomic<int> performed = 0;
  const auto manager = FakeNetworkManager::Create([&](const Exchange&) {
    if (++performed <= 20) all_busy.DecrementCount();
    go_on.WaitForNotification();
    return RequestResult::Ok();
  });
  std::array<Reply, 21> served;
  for (Reply& reply : served) Send(manager, reply.Callback());
  all_busy.Wait();
  Reply cancelled;
  EXPECT_TRUE(manager->CancelRequest(Send(manager, cancelled.Callback())));

  go_on.Notify();
  for (const Reply& reply : served) EXPECT_EQ(reply.Await(), RequestResult::Ok());
  manager->CancelAllRequests();
  EXPECT_EQ(cancelled.Await(), RequestResult::Cancelled());
  EXPECT_EQ(performed, 21);
}

TEST(PooledNetworkManager, TheDeadlineEndsRequestsThatRunOrWait) {
  const auto manager = FakeNetworkManager::Create(
      [](const Exchange& exchange) {
        exchange.response_body = "part";
        while (!exchange.cancelled()) port::YieldThread();
        return RequestResult::Ok();
      },
      nullptr, absl::Milliseconds(100));
  std::array<Reply, 21> replies;
  for (Reply& reply : replies) Send(manager, reply.Callback());
  for (const Reply& reply : replies) {
    EXPECT_EQ(reply.Await(), BlockingRequest::DeadlinePassed());
    EXPECT_EQ(reply.body, "");
  }
  // Waits until the workers have let go.
  manager->CancelAllRequests();
}

TEST(PooledNetworkManager, CancellationRacingWithCompletionCallsBackOnce) {
  std::atomic<bool> performing = false;
  const auto manager = FakeNetworkManager::Create([&](const Exchange& exchange) {
    performing = true;
    return Answer(exchange);
  });
  std::vector<Reply> replies(1000);
  for (size_t round = 0; round < replies.size(); ++round) {
    Reply& reply = replies[round];
    performing = false;
    const RequestId id = Send(manager, reply.Callback());
    while (!performing) {
    }
    // The delay sweeps the cancellation across the moment of completion.
    for (std::atomic<size_t> delay = round % 100; delay > 0; --delay) {
    }
    const bool cancelled = manager->CancelRequest(id);
    ASSERT_EQ(reply.Await(), cancelled ? RequestResult::Cancelled() : RequestResult::Ok());
    ASSERT_EQ(reply.body, cancelled ? "" : "body");
  }
  manager->CancelAllRequests();
}

TEST(PooledNetworkManager, CancelAllRacingWithSendersAnswersEveryRequest) {
  testing::internal::CaptureStderr();
  for (int round = 0; round < 8; ++round) {
    const auto manager = FakeNetworkManager::Create(Answer);
    std::atomic<int> sent = 0;
    std::atomic<int> answered = 0;
    const auto send_until_refused = [&] {
      do {
        ++sent;
      } while (Send(manager, [&](std::string, const ResponseInfo&) { ++answered; }) != kNoRequest);
    };
    std::array senders = {std::thread(send_until_refused), std::thread(send_until_refused)};
    while (answered < 10) port::YieldThread();
    manager->CancelAllRequests();
    for (std::thread& sender : senders) sender.join();
    manager->CancelAllRequests();
    EXPECT_EQ(answered, sent);
  }
  testing::internal::GetCapturedStderr();
}

TEST(PooledNetworkManager, DestructionCancelsWhatIsInFlight) {
  auto manager = FakeNetworkManager::Create([](const Exchange& exchange) {
    while (!exchange.cancelled()) port::YieldThread();
    return RequestResult::Cancelled();
  });
  std::array<Reply, 25> replies;
  for (Reply& reply : replies) Send(manager, reply.Callback());
  manager.Reset();
  for (const Reply& reply : replies) {
    ASSERT_TRUE(reply.arrived());
    EXPECT_EQ(reply.Await(), RequestResult::Cancelled());
  }
}

TEST(PooledNetworkManager, AWorkerMayDropTheLastReference) {
  absl::Notification dropped;
  absl::Notification destroyed;
  auto manager = FakeNetworkManager::Create(Answer, &destroyed);
  Send(manager, [last = manager, &dropped](std::string, const ResponseInfo&) {
    dropped.WaitForNotification();
  });
  manager.Reset();
  dropped.Notify();
  destroyed.WaitForNotification();
}

}  // namespace
}  // namespace vorn::net
