#include "vorn/net/pooled_network_manager.h"

#include <utility>

#include "vorn/base/background_task.h"
#include "vorn/base/logging.h"

namespace vorn::net {

PooledNetworkManager::PooledNetworkManager() {
  pool_.Resize(kWorkerCount);
  pool_.Resume();
}

void PooledNetworkManager::StopWorkers() {
  OnCancelAllRequests();
  pool_.Resize(0);
}

void PooledNetworkManager::OnZeroRefCount() {
  if (!pool_.OwnsCurrentThread()) return WeakReferent::OnZeroRefCount();
  // A worker holds the manager while it completes a request, so it can end up with the last
  // reference. It cannot join itself.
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
  const BlockingRequestPtr created = CreateRequest(active, request);
  requests_.emplace(active->id(), created);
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
