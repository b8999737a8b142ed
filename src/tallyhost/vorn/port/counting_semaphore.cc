#include "vorn/port/counting_semaphore.h"

namespace vorn::port {

bool CountingSemaphore::Post() { return ++count_ > 0 || sleepers_.Release(); }

bool CountingSemaphore::Wait() {
  // A second try is far cheaper than the sleep that it may save.
  if (TryWait() || TryWait()) return true;
  if (count_-- > 0 || sleepers_.Wait()) return true;
  ++count_;
  return false;
}

bool CountingSemaphore::TryWait() {
  int32_t count = count_;
  while (count > 0) {
    if (count_.compare_exchange_weak(count, count - 1)) return true;
  }
  return false;
}

}  // namespace vorn::port
