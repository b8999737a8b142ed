#include "vorn/net/active_request.h"

#include <utility>

#include "vorn/net/abstractnetworkmanager.h"

namespace vorn::net {

ActiveRequest::ActiveRequest(RequestId id, RequestUrl url, Callbacks callbacks,
                             AbstractNetworkManager& manager)
    : live_(manager.live_requests_),
      id_(id),
      url_(std::move(url)),
      callbacks_(std::move(callbacks)),
      completed_(callbacks_.on_response == nullptr),
      manager_(&manager) {
  if (!completed_) unanswered_.emplace(manager.unanswered_requests_);
}

void ActiveRequest::Answer(std::string body, const ResponseInfo& info) {
  callbacks_.on_response(std::move(body), info);
  callbacks_.on_response = nullptr;
  unanswered_.reset();
}

}  // namespace vorn::net
