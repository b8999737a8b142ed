#pragma once

#include <cstddef>
#include <deque>
#include <map>

#include "absl/synchronization/mutex.h"
#include "vorn/base/worker_pool.h"
#include "vorn/net/abstractnetworkmanager.h"
#include "vorn/net/blocking_request.h"

namespace vorn::net {

// A manager for a platform whose calls block. Its workers start at once and take the requests in
// order of arrival. Cancelling calls back at once but does not interrupt a blocked worker, so
// CancelAllRequests and destruction last until the platform's call returns.
class PooledNetworkManager : public AbstractNetworkManager, public base::WorkerPool::Worker {
 public:
  static constexpr size_t kWorkerCount = 20;

 protected:
  using BlockingRequestPtr = base::ReferentPtr<BlockingRequest>;

  PooledNetworkManager();

  virtual BlockingRequestPtr CreateRequest(const ActiveRequestPtr& active,
                                           const HttpRequest& request) = 0;

  // Cancels what is left and joins the workers. The destructor of the derived class must call it.
  void StopWorkers();

  bool StartRequest(const ActiveRequestPtr& active, const HttpRequest& request) override;
  void CancelStartedRequest(const ActiveRequestPtr& active) override;
  void OnCancelAllRequests() override;

 private:
  void OnZeroRefCount() override;
  void DoWork() override { ProcessRequest(); }

  void ProcessRequest() ABSL_LOCKS_EXCLUDED(queue_mu_);
  void PurgeFinished() ABSL_EXCLUSIVE_LOCKS_REQUIRED(requests_mu_);

  absl::Mutex requests_mu_ ABSL_ACQUIRED_BEFORE(queue_mu_);
  std::map<RequestId, BlockingRequestPtr> requests_ ABSL_GUARDED_BY(requests_mu_);
  absl::Mutex queue_mu_;
  std::deque<BlockingRequestPtr> queue_ ABSL_GUARDED_BY(queue_mu_);
  base::WorkerPool pool_{this};
};

}  // namespace vorn::net
