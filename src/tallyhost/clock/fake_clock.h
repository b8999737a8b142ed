#pragma once

#include <cstddef>
#include <vector>

#include "absl/base/thread_annotations.h"
#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "clock/steady_clock.h"

namespace brisant {

// A wall and steady clock for tests that moves only when told to. Thread-safe. This drives one
// round of a thread that works once a minute:
//
//   clock.WaitForWaiters(1);          // The thread has chosen its deadline.
//   clock.Advance(absl::Minutes(1));
//   clock.WaitForWaiters(1);          // It has done its work and waits again.
class FakeClock final : public SteadyClock {
 public:
  // Steady time starts at zero.
  explicit FakeClock(absl::Time now = absl::FromUnixSeconds(1'700'000'000)) : now_(now) {}

  // Moves both times and ends the waits that have run out. The caller must not hold a mutex that
  // one of them was given.
  void Advance(absl::Duration duration);

  // Like Advance, but only the wall time jumps, in either direction.
  void SetTime(absl::Time now);

  // Blocks until at least `count` threads sleep or wait on this clock with time still left.
  void WaitForWaiters(size_t count);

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
  // Passes when either time reaches its limit.
  struct Deadline {
    absl::Time wall = absl::InfiniteFuture();
    absl::Duration steady = absl::InfiniteDuration();
  };

  struct Waiter {
    Deadline deadline;
    absl::Mutex* mu;
    absl::CondVar* cv = nullptr;
    bool expired = false;  // Guarded by `mu`.
  };

  Deadline After(absl::Duration timeout);
  bool HasPassed(const Deadline& deadline) const ABSL_SHARED_LOCKS_REQUIRED(mu_);
  bool Enter(Waiter& waiter);
  void Leave(Waiter& waiter);
  void ExpireWaiters();
  void Block(Deadline deadline);
  bool Await(absl::Mutex* mu, const absl::Condition& condition, Deadline deadline);
  bool Wait(absl::CondVar* cv, absl::Mutex* mu, Deadline deadline);

  // Taken inside the waiters' mutexes, never around them.
  absl::Mutex mu_;
  absl::Time now_ ABSL_GUARDED_BY(mu_);
  absl::Duration elapsed_ ABSL_GUARDED_BY(mu_);
  std::vector<Waiter*> waiters_ ABSL_GUARDED_BY(mu_);
};

}  // namespace brisant
