#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "vorn/base/referent.h"
#include "vorn/base/weak_referent.h"
#include "vorn/net/network_interface.h"
#include "vorn/net/request_count.h"

namespace vorn::net {

class AbstractNetworkManager;

// A request in flight, shared by the manager's table and the implementation that serves it. It
// does not keep its manager alive.
class ActiveRequest : public base::Referent {
 public:
  struct Callbacks {
    ProgressCallback on_upload;
    ProgressCallback on_download;
    ResponseCallback on_response;
  };

  ActiveRequest(RequestId id, RequestUrl url, Callbacks callbacks, AbstractNetworkManager& manager);

  RequestId id() const { return id_; }
  const RequestUrl& url() const { return url_; }

  // Belongs to the one thread that serves the request. A cancellation or a deadline leaves it
  // alone.
  std::string& response_body() { return response_body_; }

 private:
  friend class AbstractNetworkManager;

  // Runs and destroys the response callback. Only for the thread that set `completed_`.
  void Answer(std::string body, const ResponseInfo& info);

  const RequestCount::Entry live_;
  std::optional<RequestCount::Entry> unanswered_;
  const RequestId id_;
  const RequestUrl url_;
  std::string response_body_;
  Callbacks callbacks_;
  // Set from the start if there is no response callback.
  std::atomic<bool> completed_;
  const base::WeakRef<AbstractNetworkManager> manager_;
};

}  // namespace vorn::net
