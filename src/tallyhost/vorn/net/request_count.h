#pragma once

#include <cstdint>
#include <memory>

#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"

namespace vorn::net {

// Counts requests in some state, for a manager that waits until there are none. Thread-safe.
class RequestCount {
 private:
  struct State {
    absl::Mutex mu;
    int32_t count ABSL_GUARDED_BY(mu) = 0;
  };

 public:
  // Counts as one for as long as it exists. It may outlive the RequestCount, so a request that
  // ends needs no hold on its manager.
  class Entry {
   public:
    explicit Entry(RequestCount& count) : state_(count.state_) { Add(1); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { Add(-1); }

   private:
    void Add(int32_t step) {
      absl::MutexLock lock(&state_->mu);
      state_->count += step;
    }

    const std::shared_ptr<State> state_;
  };

  // False if the time ran out first.
  bool AwaitZero(absl::Duration timeout = absl::InfiniteDuration()) {
    absl::MutexLock lock(&state_->mu);
    const absl::Condition is_zero(+[](int32_t* count) { return *count == 0; }, &state_->count);
    return state_->mu.AwaitWithTimeout(is_zero, timeout);
  }

 private:
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vorn::net
