#pragma once

#include <random>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "vorn/base/setting.h"
#include "vorn/base/weak_referent.h"
#include "vorn/net/active_request.h"
#include "vorn/net/network_interface.h"
#include "vorn/net/request_count.h"

namespace vorn::net {

// What network managers have in common: ids, the table of requests, cancellation, and calling back
// exactly once. It must be owned by a ReferentPtr. No callback runs under one of its locks.
class AbstractNetworkManager : public NetworkInterface, public base::WeakReferent {
 public:
  ~AbstractNetworkManager() override;

  RequestId SendRequest(const RequestUrl& url, const HttpRequest& request,
                        ResponseCallback on_response) override;
  RequestId SendRequest(const RequestUrl& url, const HttpRequest& request,
                        ProgressCallback on_upload, ProgressCallback on_download,
                        ResponseCallback on_response) override;
  bool CancelRequest(RequestId id) override;
  void CancelAllRequests() override;

  // Cancels as CancelAllRequests does and waits until every callback has returned, but then gives
  // the implementation only `patience` to let go of the requests. Returns whether it has.
  bool CancelAllRequestsWithin(absl::Duration patience);

  // The owner's last call.
  virtual void ShutdownHook() {}

  // Ends `request` and calls back, even if its manager is gone. Only the first call for a request
  // does anything and returns true.
  static bool Complete(ActiveRequest& request, RequestResult result,
                       std::vector<std::string> header_lines = {});

 protected:
  using ActiveRequestPtr = base::ReferentPtr<ActiveRequest>;

  // Makes the request stop as soon as it can. It may have finished, or not have been started.
  virtual void CancelStartedRequest(const ActiveRequestPtr& active) = 0;

  // Takes the request over, to Complete it later, or rejects it by returning false.
  virtual bool StartRequest(const ActiveRequestPtr& active, const HttpRequest& request) = 0;
  virtual bool StartRequestWithCallbacks(const ActiveRequestPtr&, const HttpRequest&) {
    return false;
  }

  // Runs in CancelAllRequests, once the requests in the table are cancelled.
  virtual void OnCancelAllRequests() {}

 private:
  friend class ActiveRequest;

  using Starter = bool (AbstractNetworkManager::*)(const ActiveRequestPtr&, const HttpRequest&);
  enum class Admission { kAdmitted, kSimulatedFailure, kCancelled };

  RequestId Send(const RequestUrl& url, const HttpRequest& request,
                 ActiveRequest::Callbacks callbacks, Starter start);
  Admission Admit(const ActiveRequestPtr& active) ABSL_LOCKS_EXCLUDED(mu_);
  static void Refuse(ActiveRequest& active, Admission reason);
  ActiveRequestPtr TakeFromTable(RequestId id) ABSL_LOCKS_EXCLUDED(mu_);
  void CancelWholeTable() ABSL_LOCKS_EXCLUDED(mu_);
  bool IsCancellingAll() ABSL_LOCKS_EXCLUDED(mu_);

  // The ActiveRequest objects that exist, and those whose callback has yet to return.
  RequestCount live_requests_;
  RequestCount unanswered_requests_;

  absl::Mutex mu_;
  absl::flat_hash_map<RequestId, ActiveRequestPtr> table_ ABSL_GUARDED_BY(mu_);
  bool cancel_all_ ABSL_GUARDED_BY(mu_) = false;
  std::minstd_rand random_ ABSL_GUARDED_BY(mu_);

  base::Setting<bool> log_requests_{"/vorn/net/AbstractNetworkManager/log_requests", false, "",
                                    "bool"};
  base::Setting<double> simulate_failures_{"/vorn/net/AbstractNetworkManager/simulate_failures",
                                           0.0, "Fail if randf() < simulate_failures."};
};

}  // namespace vorn::net
