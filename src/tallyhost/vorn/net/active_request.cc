#include "vorn/net/active_request.h"

#include <utility>

#include "absl/cleanup/cleanup.h"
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
  // A callback that throws is let go of all the same, so that whatever waits for it learns that it
  // will not run again.
  const absl::Cleanup answered = [this] {
    callbacks_.on_response = nullptr;
    unanswered_.reset();
  };
  callbacks_.on_response(std::move(body), info);
}

}  // namespace vorn::net
