#pragma once

#include <atomic>
#include <cstdint>

#include "vorn/port/platform.h"

namespace vorn::port {

// A semaphore that calls the system only when a thread must sleep or be woken.
class CountingSemaphore {
 public:
  explicit CountingSemaphore(int32_t count = 0) : count_(count) {}

  // Adds a unit. False if the system failed to wake a waiter.
  bool Post();

  // Takes a unit, sleeping until there is one. False, with nothing taken, if the system failed.
  bool Wait();

  // Takes a unit if there is one.
  bool TryWait();

 private:
  SystemSemaphore sleepers_;
  // The available units, or minus the number of sleeping threads.
  std::atomic<int32_t> count_;
};

}  // namespace vorn::port
