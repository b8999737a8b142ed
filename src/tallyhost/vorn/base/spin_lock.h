#pragma once

#include <atomic>
#include <cstdint>

#include "absl/base/thread_annotations.h"
#include "vorn/port/platform.h"

namespace vorn::base {

// A lock for sections of a few instructions. A waiter spins briefly, then yields between attempts.
class ABSL_LOCKABLE SpinLock {
 public:
  void Lock() ABSL_EXCLUSIVE_LOCK_FUNCTION() {
    constexpr int kImmediateRetries = 1000;
    for (int retries = 0; !TryLock();) {
      if (retries < kImmediateRetries) {
        ++retries;
      } else {
        port::YieldThread();
      }
    }
  }

  void Unlock() ABSL_UNLOCK_FUNCTION() { word_.store(0, std::memory_order_release); }

  bool IsLocked() const { return word_.load(std::memory_order_acquire) != 0; }

 private:
  bool TryLock() {
    uint32_t free = 0;
    return word_.compare_exchange_strong(free, 1, std::memory_order_acquire);
  }

  std::atomic<uint32_t> word_ = 0;
};

}  // namespace vorn::base
