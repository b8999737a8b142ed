#include "vorn/net/abstractnetworkmanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "absl/strings/str_cat.h"
#include "vorn/base/setting_manager.h"
#include "vorn/testing/reply.h"

namespace vorn::net {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Holds each request until the test completes it or it is cancelled.
class HoldingManager : public AbstractNetworkManager {
 public:
  std::map<RequestId, ActiveRequestPtr> held;
  std::function<void()> before_start = [] {};

 private:
  bool StartRequest(const ActiveRequestPtr& active, const HttpRequest&) override {
    before_start();
    held[active->id()] = active;
    return true;
  }
  void CancelStartedRequest(const ActiveRequestPtr& active) override { held.erase(active->id()); }
};

std::string LogOf(const std::function<void()>& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

class NetworkManagerTest : public testing::Test {
 protected:
  RequestId Send(Reply& reply) { return manager_->SendRequest(url_, {}, reply.Callback()); }

  static void Set(const char* name, const char* value) {
    base::SettingBase* setting =
        base::SettingManager::GetSetting(absl::StrCat("/vorn/net/AbstractNetworkManager/", name));
    ASSERT_TRUE(setting != nullptr && setting->FromString(value));
  }

  const RequestUrl url_{"http://Host/p"};
  Reply reply_;
  base::ReferentPtr<HoldingManager> manager_ = base::MakeReferent<HoldingManager>(nullptr);
};

TEST_F(NetworkManagerTest, OnlyTheFirstCompletionCallsBack) {
  const RequestId id = Send(reply_);
  ActiveRequest& request = *manager_->held.at(id);
  request.response_body() = "body";
  EXPECT_FALSE(reply_.arrived());

  EXPECT_TRUE(manager_->Complete(request, RequestResult::Http(201), {"one", "two"}));
  EXPECT_FALSE(manager_->Complete(request, RequestResult::Ok()));
  EXPECT_FALSE(manager_->CancelRequest(id));
  EXPECT_EQ(reply_.Await(), RequestResult::Http(201));
  EXPECT_EQ(reply_.body, "body");
  EXPECT_EQ(reply_.info.id, id);
  EXPECT_THAT(reply_.info.headers->lines(), ElementsAre("one", "two"));
}

TEST_F(NetworkManagerTest, CancellingDropsTheBodyAndStopsTheImplementation) {
  const RequestId id = Send(reply_);
  manager_->held.at(id)->response_body() = "partial";
  EXPECT_TRUE(manager_->CancelRequest(kNoRequest));
  EXPECT_FALSE(manager_->CancelRequest(id + 1));
  EXPECT_FALSE(reply_.arrived());

  EXPECT_TRUE(manager_->CancelRequest(id));
  EXPECT_FALSE(manager_->CancelRequest(id));
  EXPECT_EQ(reply_.Await(), RequestResult::Cancelled());
  EXPECT_EQ(reply_.body, "");
  EXPECT_FALSE(reply_.info.headers);
  EXPECT_THAT(manager_->held, IsEmpty());
}

TEST_F(NetworkManagerTest, CancelAllAlsoRefusesLaterRequests) {
  const RequestId id = Send(reply_);
  manager_->CancelAllRequests();
  EXPECT_EQ(reply_.Await(), RequestResult::Cancelled());

  Reply later;
  EXPECT_THAT(LogOf([&] { EXPECT_EQ(Send(later), kNoRequest); }),
              EndsWith(absl::StrCat("] Immediately cancelling network request: ", id + 1, "\n")));
  EXPECT_EQ(later.Await(), RequestResult::Cancelled());
  EXPECT_THAT(manager_->held, IsEmpty());
}

TEST_F(NetworkManagerTest, CancelAllReachesARequestThatIsJustBeingStarted) {
  manager_->before_start = [&] {
    EXPECT_FALSE(manager_->CancelAllRequestsWithin(absl::ZeroDuration()));
  };
  Send(reply_);
  EXPECT_EQ(reply_.Await(), RequestResult::Cancelled());
  EXPECT_TRUE(manager_->CancelAllRequestsWithin(absl::ZeroDuration()));
}

TEST_F(NetworkManagerTest, ARejectedStartIsABadRequest) {
  RequestId id = kNoRequest;
  EXPECT_THAT(
      LogOf([&] { id = manager_->SendRequest(url_, {}, nullptr, nullptr, reply_.Callback()); }),
      EndsWith("] Bad client request: http://host/p\n"));
  EXPECT_EQ(reply_.Await(), RequestResult::Http(400));
  EXPECT_EQ(reply_.info.id, id);
}

TEST_F(NetworkManagerTest, ARequestWithoutACallbackStartsButCountsAsCompleted) {
  const RequestId id = manager_->SendRequest(url_, {}, nullptr);
  EXPECT_FALSE(manager_->Complete(*manager_->held.at(id), RequestResult::Ok()));
  manager_->held.clear();
  EXPECT_THAT(LogOf([&] { manager_->CancelAllRequests(); }),
              EndsWith(absl::StrCat("] CancelAllRequests() failed to cancel request: ", id, "\n")));
}

TEST_F(NetworkManagerTest, ARequestOutlivesItsManager) {
  const auto request = manager_->held.at(Send(reply_));
  EXPECT_THAT(LogOf([&] { manager_.Reset(); }),
              EndsWith("] AbstractNetworkManager destroyed with: 1 outstanding requests.\n"));
  EXPECT_THAT(LogOf([&] { AbstractNetworkManager::Complete(*request, RequestResult::Http(401)); }),
              EndsWith("] Network error: 401 for url: http://host/p\n"));
  EXPECT_EQ(reply_.Await(), RequestResult::Http(401));
}

TEST_F(NetworkManagerTest, LogsRequestsOnlyWhenAskedTo) {
  const auto send_and_cancel = [&] {
    Reply reply;
    manager_->CancelRequest(Send(reply));
  };
  EXPECT_EQ(LogOf(send_and_cancel), "");
  Set("log_requests", "true");
  EXPECT_THAT(LogOf(send_and_cancel), EndsWith("] Fetching: http://host/p\n"));
}

TEST_F(NetworkManagerTest, SimulatesFailuresInAFixedSequence) {
  // The draws are 0.085, 0.892, 0.190, 0.398, 0.744, 0.560 and 0.810.
  std::string outcomes;
  const std::string log = LogOf([&] {
    for (const char* share : {"0", "0.89", "0.19", "0.39", "0.75", "0.56", "1"}) {
      Set("simulate_failures", share);
      Reply reply;
      const RequestId id = Send(reply);
      manager_->CancelRequest(id);
      EXPECT_EQ(reply.Await(),
                id == kNoRequest ? RequestResult::Http(400) : RequestResult::Cancelled());
      outcomes += id == kNoRequest ? 'F' : '.';
    }
  });
  EXPECT_EQ(outcomes, "..F.F.F");
  EXPECT_THAT(log, HasSubstr("] Simulating failure of request: "));
}

}  // namespace
}  // namespace vorn::net
