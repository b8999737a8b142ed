#pragma once

#include <cstdint>

#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "clock/clock_interface.h"

namespace brisant {

// Nanoseconds since an arbitrary start.
using SteadyTime = int64_t;

// A wall clock that also tells a time which never jumps. Implementations are thread-safe. The
// caller of a wait holds `mu`, which is released during the wait.
class SteadyClock : public absl::Clock {
 public:
  virtual SteadyTime SteadyNow() = 0;
  virtual void SleepUntilSteady(SteadyTime wakeup) = 0;

  // These return whether `condition` holds.
  virtual bool AwaitWithTimeout(absl::Mutex* mu, const absl::Condition& condition,
                                absl::Duration timeout) = 0;
  virtual bool AwaitWithSteadyDeadline(absl::Mutex* mu, const absl::Condition& condition,
                                       SteadyTime deadline) = 0;

  // These return whether the time ran out before `cv` was signalled.
  virtual bool WaitWithTimeout(absl::CondVar* cv, absl::Mutex* mu, absl::Duration timeout) = 0;
  virtual bool WaitWithDeadline(absl::CondVar* cv, absl::Mutex* mu, absl::Time deadline) = 0;
  virtual bool WaitWithSteadyDeadline(absl::CondVar* cv, absl::Mutex* mu, SteadyTime deadline) = 0;
};

// The system's monotonic clock. Destroying one aborts the process.
class RealTimeSteadyClock final : public SteadyClock {
 public:
  // TimeNow, SleepUntil and AwaitWithDeadline go to `wall_clock`, which is not owned.
  explicit RealTimeSteadyClock(absl::Clock* wall_clock) : wall_clock_(wall_clock) {}
  ~RealTimeSteadyClock() override;

  absl::Time TimeNow() override;
  void Sleep(absl::Duration duration) override;
  void SleepUntil(absl::Time wakeup) override;
  bool AwaitWithDeadline(absl::Mutex* mu, const absl::Condition& condition,
                         absl::Time deadline) override;
  SteadyTime SteadyNow() override;
  void SleepUntilSteady(SteadyTime wakeup) override;
  bool AwaitWithTimeout(absl::Mutex* mu, const absl::Condition& condition,
                        absl::Duration timeout) override;
  bool AwaitWithSteadyDeadline(absl::Mutex* mu, const absl::Condition& condition,
                               SteadyTime deadline) override;
  bool WaitWithTimeout(absl::CondVar* cv, absl::Mutex* mu, absl::Duration timeout) override;
  bool WaitWithDeadline(absl::CondVar* cv, absl::Mutex* mu, absl::Time deadline) override;
  bool WaitWithSteadyDeadline(absl::CondVar* cv, absl::Mutex* mu, SteadyTime deadline) override;

 private:
  absl::Duration TimeLeft(SteadyTime deadline);

  absl::Clock* const wall_clock_;
};

// The process's RealTimeSteadyClock, over absl::Clock::RealClock(). It is never destroyed.
SteadyClock* DefaultSteadyClock();

}  // namespace brisant
