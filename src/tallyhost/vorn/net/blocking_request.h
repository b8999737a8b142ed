#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "absl/time/time.h"
#include "vorn/base/referent.h"
#include "vorn/net/active_request.h"
#include "vorn/port/counting_semaphore.h"

namespace vorn::net {

// A request that one worker performs from start to finish with blocking calls, before a deadline.
class BlockingRequest : public base::Referent {
 public:
  using Clock = std::chrono::steady_clock;

  // Performs the request unless it is cancelled, completes it and posts `finished`. Called once.
  // If performing it throws, the request fails with "Status_Exception", followed by ": " and the
  // text of a std::exception.
  void Run();

  // Takes effect between two blocking calls. Any thread may call it.
  void Cancel() { cancelled_ = true; }

  RequestId id() const { return id_; }
  Clock::time_point deadline() const { return deadline_; }
  port::CountingSemaphore& finished() { return finished_; }

  // What a request ends with at its deadline: a time-out, as WinINet reports one.
  static RequestResult DeadlinePassed();

 protected:
  // The request may last until `deadline`.
  BlockingRequest(base::ReferentPtr<ActiveRequest> active, Clock::time_point deadline)
      : active_(std::move(active)), id_(active_->id()), deadline_(deadline) {}

  // Appends the response's body to that of `active`, and releases what it took from the platform
  // before it returns.
  virtual RequestResult Perform(ActiveRequest& active, std::vector<std::string>& header_lines) = 0;

  bool cancelled() const { return cancelled_; }

  // What is left until the deadline, at least a millisecond, and at most `limit`.
  absl::Duration Remaining(absl::Duration limit) const;

 private:
  RequestResult PerformWithoutThrowing(std::vector<std::string>& header_lines);

  base::ReferentPtr<ActiveRequest> active_;
  const RequestId id_;
  const Clock::time_point deadline_;
  std::atomic<bool> cancelled_ = false;
  port::CountingSemaphore finished_;
};

}  // namespace vorn::net
