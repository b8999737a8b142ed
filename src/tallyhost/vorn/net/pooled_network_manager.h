#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <thread>

#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "vorn/base/worker_pool.h"
#include "vorn/net/abstractnetworkmanager.h"
#include "vorn/net/blocking_request.h"

namespace vorn::net {

// A manager for a platform whose calls block. Its workers start at once and take the requests in
// order of arrival. Each request has a deadline, counted from its start, at which it fails with
// BlockingRequest::DeadlinePassed, whatever its worker is doing. Cancelling and deadlines call
// back at once but do not interrupt a blocked worker, so CancelAllRequests and destruction last
// until the platform's call returns.
class PooledNetworkManager : public AbstractNetworkManager, public base::WorkerPool::Worker {
 public:
  static constexpr size_t kWorkerCount = 20;

 protected:
  using BlockingRequestPtr = base::ReferentPtr<BlockingRequest>;

  // A request may last `exchange_limit`, from its start to the last byte of its answer.
  explicit PooledNetworkManager(absl::Duration exchange_limit = absl::InfiniteDuration());

  // The request must have the deadline given.
  virtual BlockingRequestPtr CreateRequest(const ActiveRequestPtr& active,
                                           const HttpRequest& request,
                                           BlockingRequest::Clock::time_point deadline) = 0;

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
  void EndAtDeadlines() ABSL_LOCKS_EXCLUDED(deadlines_mu_);
  void StopWatchingDeadlines() ABSL_LOCKS_EXCLUDED(deadlines_mu_);

  struct Watched {
    BlockingRequestPtr request;
    ActiveRequestPtr active;
  };

  absl::Mutex requests_mu_ ABSL_ACQUIRED_BEFORE(queue_mu_);
  std::map<RequestId, BlockingRequestPtr> requests_ ABSL_GUARDED_BY(requests_mu_);
  absl::Mutex queue_mu_;
  std::deque<BlockingRequestPtr> queue_ ABSL_GUARDED_BY(queue_mu_);
  base::WorkerPool pool_{this};

  const absl::Duration exchange_limit_;
  absl::Mutex deadlines_mu_;
  absl::CondVar deadlines_changed_;
  // The requests that have yet to run to their end, until their deadline.
  std::map<RequestId, Watched> watched_ ABSL_GUARDED_BY(deadlines_mu_);
  bool stop_watching_ ABSL_GUARDED_BY(deadlines_mu_) = false;
  std::thread watchdog_;
};

}  // namespace vorn::net
