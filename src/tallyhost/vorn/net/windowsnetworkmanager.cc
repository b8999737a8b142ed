#include "vorn/net/windowsnetworkmanager.h"

#include "vorn/base/logging.h"
#include "vorn/net/wininet_http_request.h"

namespace vorn::net {

WindowsNetworkManager::WindowsNetworkManager(const WininetTimeouts& timeouts)
    : PooledNetworkManager(timeouts.exchange == absl::ZeroDuration() ? absl::InfiniteDuration()
                                                                     : timeouts.exchange),
      timeouts_(timeouts),
      session_handle_(OpenWininetSession(timeouts_)),
      connections_(session_handle_.get()) {
  // NOLINTNEXTLINE(modernize-use-nullptr): the expression is the text of the log line.
  VORN_CHECK(session_handle_ != 0, "Couldn't open a WININET session.");
}

WindowsNetworkManager::~WindowsNetworkManager() { StopWorkers(); }

PooledNetworkManager::BlockingRequestPtr WindowsNetworkManager::CreateRequest(
    const ActiveRequestPtr& active, const HttpRequest& request,
    BlockingRequest::Clock::time_point deadline) {
  return base::MakeReferent<WininetHttpRequest>(nullptr, active, request, deadline, connections_,
                                                timeouts_);
}

}  // namespace vorn::net
