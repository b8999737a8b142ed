#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "vorn/base/referent.h"
#include "vorn/net/active_request.h"
#include "vorn/port/counting_semaphore.h"

namespace vorn::net {

// A request that one worker performs from start to finish with blocking calls.
class BlockingRequest : public base::Referent {
 public:
  // Performs the request unless it is cancelled, completes it and posts `finished`. Called once.
  // If performing it throws, the request fails with "Status_Exception", followed by ": " and the
  // text of a std::exception.
  void Run();

  // Takes effect between two blocking calls. Any thread may call it.
  void Cancel() { cancelled_ = true; }

  port::CountingSemaphore& finished() { return finished_; }

 protected:
  explicit BlockingRequest(base::ReferentPtr<ActiveRequest> active) : active_(std::move(active)) {}

  // Appends the response's body to that of `active`, and releases what it took from the platform
  // before it returns.
  virtual RequestResult Perform(ActiveRequest& active, std::vector<std::string>& header_lines) = 0;

  bool cancelled() const { return cancelled_; }

 private:
  RequestResult PerformWithoutThrowing(std::vector<std::string>& header_lines);

  base::ReferentPtr<ActiveRequest> active_;
  std::atomic<bool> cancelled_ = false;
  port::CountingSemaphore finished_;
};

}  // namespace vorn::net
