#include "vorn/net/abstractnetworkmanager.h"

#include <atomic>
#include <limits>
#include <utility>

#include "vorn/base/logging.h"

namespace vorn::net {
namespace {

constexpr uint32_t kBadRequest = 400;

RequestId NextRequestId() {
  static constinit std::atomic<RequestId> last = kNoRequest;
  const RequestId id = ++last;
  return id != kNoRequest ? id : ++last;
}

}  // namespace

AbstractNetworkManager::~AbstractNetworkManager() {
  absl::MutexLock lock(&mu_);
  if (!table_.empty()) {
    VORN_LOG(kWarning) << "AbstractNetworkManager destroyed with: " << table_.size()
                       << " outstanding requests.";
  }
}

RequestId AbstractNetworkManager::SendRequest(const RequestUrl& url, const HttpRequest& request,
                                              ResponseCallback on_response) {
  return Send(url, request, {nullptr, nullptr, std::move(on_response)},
              &AbstractNetworkManager::StartRequest);
}

RequestId AbstractNetworkManager::SendRequest(const RequestUrl& url, const HttpRequest& request,
                                              ProgressCallback on_upload,
                                              ProgressCallback on_download,
                                              ResponseCallback on_response) {
  return Send(url, request, {std::move(on_upload), std::move(on_download), std::move(on_response)},
              &AbstractNetworkManager::StartRequestWithCallbacks);
}

RequestId AbstractNetworkManager::Send(const RequestUrl& url, const HttpRequest& request,
                                       ActiveRequest::Callbacks callbacks, Starter start) {
  if (log_requests_.value()) VORN_LOG(kInfo) << "Fetching: " << url;
  const auto active = base::MakeReferent<ActiveRequest>(allocator(), NextRequestId(), url,
                                                        std::move(callbacks), *this);
  if (const Admission admission = Admit(active); admission != Admission::kAdmitted) {
    Refuse(*active, admission);
    return kNoRequest;
  }
  if (!(this->*start)(active, request)) {
    VORN_LOG(kInfo) << "Bad client request: " << url;
    Complete(*active, RequestResult::Http(kBadRequest));
  } else if (IsCancellingAll()) {
    // The cancellation may have come before the implementation knew of this request.
    CancelStartedRequest(active);
  }
  return active->id();
}

AbstractNetworkManager::Admission AbstractNetworkManager::Admit(const ActiveRequestPtr& active) {
  absl::MutexLock lock(&mu_);
  const auto draw = std::generate_canonical<double, std::numeric_limits<double>::digits>(random_);
  if (simulate_failures_.value() > draw) return Admission::kSimulatedFailure;
  if (cancel_all_) return Admission::kCancelled;
  table_.emplace(active->id(), active);
  return Admission::kAdmitted;
}

void AbstractNetworkManager::Refuse(ActiveRequest& active, Admission reason) {
  if (active.completed_) return;
  if (reason == Admission::kSimulatedFailure) {
    VORN_LOG(kInfo) << "Simulating failure of request: " << active.id();
    Complete(active, RequestResult::Http(kBadRequest));
  } else {
    VORN_LOG(kInfo) << "Immediately cancelling network request: " << active.id();
    Complete(active, RequestResult::Cancelled());
  }
}

bool AbstractNetworkManager::Complete(ActiveRequest& request, RequestResult result,
                                      std::vector<std::string> header_lines) {
  if (request.completed_.exchange(true)) return false;
  if (result.type == ResponseType::kHttp && result.code > kBadRequest) {
    VORN_LOG(kWarning) << "Network error: " << result.code << " for url: " << request.url();
  }
  const ActiveRequestPtr keep_alive(&request);
  if (const auto manager = request.manager_.Lock()) manager->TakeFromTable(request.id());

  ResponseInfo info = {std::move(result), request.id(), nullptr};
  if (!header_lines.empty()) {
    info.headers = base::MakeReferent<SharedHeaders>(request.allocator(), std::move(header_lines));
  }
  // A request ends without a response when it is cancelled or runs out of time, while another
  // thread may still be appending to the body, and when it fails, with a body that nobody reads.
  request.Answer(
      info.type == ResponseType::kNone ? std::string() : std::move(request.response_body_), info);
  return true;
}

bool AbstractNetworkManager::CancelRequest(RequestId id) {
  if (id == kNoRequest) return true;
  const ActiveRequestPtr active = TakeFromTable(id);
  if (!active || !Complete(*active, RequestResult::Cancelled())) return false;
  CancelStartedRequest(active);
  return true;
}

void AbstractNetworkManager::CancelAllRequests() {
  CancelWholeTable();
  OnCancelAllRequests();
  live_requests_.AwaitZero();
}

bool AbstractNetworkManager::CancelAllRequestsWithin(absl::Duration patience) {
  CancelWholeTable();
  unanswered_requests_.AwaitZero();
  return live_requests_.AwaitZero(patience);
}

void AbstractNetworkManager::CancelWholeTable() {
  std::vector<RequestId> ids;
  {
    absl::MutexLock lock(&mu_);
    cancel_all_ = true;
    for (const auto& [id, active] : table_) ids.push_back(id);
  }
  for (RequestId id : ids) {
    if (!CancelRequest(id)) {
      VORN_LOG(kInfo) << "CancelAllRequests() failed to cancel request: " << id;
    }
  }
}

AbstractNetworkManager::ActiveRequestPtr AbstractNetworkManager::TakeFromTable(RequestId id) {
  absl::MutexLock lock(&mu_);
  auto entry = table_.extract(id);
  return entry ? std::move(entry.mapped()) : nullptr;
}

bool AbstractNetworkManager::IsCancellingAll() {
  absl::MutexLock lock(&mu_);
  return cancel_all_;
}

}  // namespace vorn::net
