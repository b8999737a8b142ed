#pragma once

#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"

namespace absl {

// A source of wall time, and of waits measured on it. Implementations are thread-safe.
class Clock {
 public:
  // The system's clock. It is never destroyed.
  static Clock* RealClock();

  virtual ~Clock() = default;

  virtual Time TimeNow() = 0;

  // Both return at once if there is no time left to sleep.
  virtual void Sleep(Duration duration) = 0;
  virtual void SleepUntil(Time wakeup) = 0;

  // Waits until `condition` holds or `deadline` passes, and returns whether it holds. The caller
  // holds `mu`, which is released during the wait.
  virtual bool AwaitWithDeadline(Mutex* mu, const Condition& condition, Time deadline) = 0;
};

}  // namespace absl
