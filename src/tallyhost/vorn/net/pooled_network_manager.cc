#include "vorn/net/pooled_network_manager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vorn/base/background_task.h"
#include "vorn/base/logging.h"

namespace vorn::net {

PooledNetworkManager::PooledNetworkManager(absl::Duration exchange_limit)
    : exchange_limit_(exchange_limit), watchdog_([this] { EndAtDeadlines(); }) {
  pool_.Resize(kWorkerCount);
  pool_.Resume();
}

void PooledNetworkManager::StopWorkers() {
  StopWatchingDeadlines();
  OnCancelAllRequests();
  pool_.Resize(0);
}

void PooledNetworkManager::OnZeroRefCount() {
  if (!pool_.OwnsCurrentThread() && std::this_thread::get_id() != watchdog_.get_id()) {
    return WeakReferent::OnZeroRefCount();
  }
  // A worker or the watchdog holds the manager while it completes a request, so it can end up with
  // the last reference. It cannot join itself.
  if (!base::RunInBackground([this] { WeakReferent::OnZeroRefCount(); })) {
    VORN_LOG(kError) << "No thread to destroy a network manager on; leaking it.";
  }
}

bool PooledNetworkManager::StartRequest(const ActiveRequestPtr& active,
                                        const HttpRequest& request) {
  absl::MutexLock lock(&requests_mu_);
  PurgeFinished();
  if (requests_.contains(active->id())) {
    VORN_LOG(kWarning) << "Duplicate request ID detected, ignoring.";
    return true;
  }
  const BlockingRequest::Clock::time_point now = BlockingRequest::Clock::now();
  const auto deadline =
      exchange_limit_ < absl::FromChrono(BlockingRequest::Clock::time_point::max() - now)
          ? now + absl::ToChronoNanoseconds(exchange_limit_)
          : BlockingRequest::Clock::time_point::max();
  const BlockingRequestPtr created = CreateRequest(active, request, deadline);
  requests_.emplace(active->id(), created);
  if (deadline != BlockingRequest::Clock::time_point::max()) {
    absl::MutexLock watch_lock(&deadlines_mu_);
    watched_.emplace(active->id(), Watched{created, active});
    deadlines_changed_.Signal();
  }
  absl::MutexLock queue_lock(&queue_mu_);
  queue_.push_back(created);
  pool_.work_semaphore().Post();
  return true;
}

void PooledNetworkManager::ProcessRequest() {
  BlockingRequestPtr request;
  {
    absl::MutexLock lock(&queue_mu_);
    if (queue_.empty()) return;
    request = std::move(queue_.front());
    queue_.pop_front();
  }
  request->Run();
  absl::MutexLock lock(&deadlines_mu_);
  watched_.erase(request->id());
}

void PooledNetworkManager::EndAtDeadlines() {
  absl::MutexLock lock(&deadlines_mu_);
  while (!stop_watching_) {
    const auto now = BlockingRequest::Clock::now();
    auto next = BlockingRequest::Clock::time_point::max();
    std::vector<Watched> expired;
    std::erase_if(watched_, [&](auto& entry) {
      if (entry.second.request->deadline() > now) {
        next = std::min(next, entry.second.request->deadline());
        return false;
      }
      expired.push_back(std::move(entry.second));
      return true;
    });
    if (!expired.empty()) {
      // Callbacks run without our locks.
      deadlines_mu_.Unlock();
      // Completed first, since a worker that sees the cancellation could complete it before us.
      for (Watched& request : expired) {
        Complete(*request.active, BlockingRequest::DeadlinePassed());
        request.request->Cancel();
      }
      expired.clear();
      deadlines_mu_.Lock();
    } else if (next == BlockingRequest::Clock::time_point::max()) {
      deadlines_changed_.Wait(&deadlines_mu_);
    } else {
      deadlines_changed_.WaitWithTimeout(&deadlines_mu_, absl::FromChrono(next - now));
    }
  }
}

void PooledNetworkManager::StopWatchingDeadlines() {
  {
    absl::MutexLock lock(&deadlines_mu_);
    stop_watching_ = true;
    watched_.clear();
    deadlines_changed_.Signal();
  }
  if (watchdog_.joinable()) watchdog_.join();
}

void PooledNetworkManager::CancelStartedRequest(const ActiveRequestPtr& active) {
  absl::MutexLock lock(&requests_mu_);
  PurgeFinished();
  const auto found = requests_.find(active->id());
  if (found != requests_.end()) found->second->Cancel();
}

void PooledNetworkManager::OnCancelAllRequests() {
  std::map<RequestId, BlockingRequestPtr> requests;
  {
    absl::MutexLock lock(&requests_mu_);
    requests.swap(requests_);
    for (const auto& [id, request] : requests) request->Cancel();
  }
  // A worker whose callback sends or cancels a request needs the lock in order to finish.
  for (const auto& [id, request] : requests) request->finished().Wait();
}

void PooledNetworkManager::PurgeFinished() {
  std::erase_if(requests_, [](const auto& entry) { return entry.second->finished().TryWait(); });
}

}  // namespace vorn::net
