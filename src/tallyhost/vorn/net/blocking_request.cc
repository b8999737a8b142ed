#include "vorn/net/blocking_request.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "absl/cleanup/cleanup.h"
#include "absl/strings/str_cat.h"
#include "vorn/net/abstractnetworkmanager.h"
#include "vorn/net/wininet_error.h"

namespace vorn::net {
namespace {

constexpr uint32_t kTimeoutError = 12002;

}  // namespace

RequestResult BlockingRequest::DeadlinePassed() { return WininetErrorToResponse(kTimeoutError); }

void BlockingRequest::Run() {
  // This object lingers until the next purge, and the request must not count as alive till then.
  // Even a callback that throws must leave the request finished, or cancelling all would wait for
  // ever.
  const absl::Cleanup finish = [this] {
    active_.Reset();
    finished_.Post();
  };
  std::vector<std::string> header_lines;
  RequestResult result =
      cancelled() ? RequestResult::Cancelled() : PerformWithoutThrowing(header_lines);
  AbstractNetworkManager::Complete(*active_, std::move(result), std::move(header_lines));
}

absl::Duration BlockingRequest::Remaining(absl::Duration limit) const {
  const absl::Duration left = absl::FromChrono(deadline_ - Clock::now());
  return std::clamp(left, absl::Milliseconds(1), std::max(limit, absl::Milliseconds(1)));
}

// Memory may have run out while the body came in, and freeing it first leaves some for the answer.
RequestResult BlockingRequest::PerformWithoutThrowing(std::vector<std::string>& header_lines) {
  std::string cause;
  try {
    return Perform(*active_, header_lines);
  } catch (const std::exception& exception) {
    std::string().swap(active_->response_body());
    std::vector<std::string>().swap(header_lines);
    cause = absl::StrCat(": ", exception.what());
  } catch (...) {
    std::string().swap(active_->response_body());
    std::vector<std::string>().swap(header_lines);
  }
  return RequestResult::Failed(absl::StrCat("Status_Exception", cause), 0);
}

}  // namespace vorn::net
