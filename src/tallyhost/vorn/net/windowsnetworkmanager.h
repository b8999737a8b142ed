#pragma once

#include <string>

#include "vorn/net/pooled_network_manager.h"
#include "vorn/net/wininet_connection_cache.h"
#include "vorn/net/wininet_handle.h"

namespace vorn::net {

// The manager over a WinINet session of its own. Failing to open the session is fatal. Redirects
// are not followed: a response from 300 to 399 is handed back as it is.
class WindowsNetworkManager : public PooledNetworkManager {
 public:
  // Hosts get the default time-outs, through CreatePlatformNetworkManager; only tests shorten them.
  explicit WindowsNetworkManager(const WininetTimeouts& timeouts = {});
  ~WindowsNetworkManager() override;

  std::string GetName() const override { return "WindowsNetworkManager"; }

 private:
  BlockingRequestPtr CreateRequest(const ActiveRequestPtr& active, const HttpRequest& request,
                                   BlockingRequest::Clock::time_point deadline) override;

  const WininetTimeouts timeouts_;
  const WininetHandle session_handle_;
  WininetConnectionCache connections_;
};

}  // namespace vorn::net
