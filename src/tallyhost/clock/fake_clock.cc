/*
 * Simulates time for threads that sleep or wait. Every wait becomes a Waiter on the waiting
 * thread's stack, which Enter lists and Leave takes back. Advance and SetTime change the times
 * under `mu_` and then call ExpireWaiters, which marks and wakes those whose deadline has passed.
 * Relative timeouts are turned into steady deadlines, so jumps of the wall time do not affect
 * them.
 */
#include "clock/fake_clock.h"

namespace brisant {

void FakeClock::Advance(absl::Duration duration) {
  {
    absl::MutexLock lock(&mu_);
    now_ += duration;
    elapsed_ += duration;
  }
  ExpireWaiters();
}

void FakeClock::SetTime(absl::Time now) {
  {
    absl::MutexLock lock(&mu_);
    now_ = now;
  }
  ExpireWaiters();
}

void FakeClock::WaitForWaiters(size_t count) {
  // Mutex evaluates this with `mu_` held whenever the lock is released, so a new entry in the list
  // wakes the caller.
  const auto enough = [&]() ABSL_SHARED_LOCKS_REQUIRED(mu_) { return waiters_.size() >= count; };
  absl::MutexLock lock(&mu_, absl::Condition(&enough));
}

absl::Time FakeClock::TimeNow() {
  absl::MutexLock lock(&mu_);
  return now_;
}

SteadyTime FakeClock::SteadyNow() {
  absl::MutexLock lock(&mu_);
  return absl::ToInt64Nanoseconds(elapsed_);
}

void FakeClock::Sleep(absl::Duration duration) { Block(After(duration)); }

void FakeClock::SleepUntil(absl::Time wakeup) { Block({.wall = wakeup}); }

void FakeClock::SleepUntilSteady(SteadyTime wakeup) {
  Block({.steady = absl::Nanoseconds(wakeup)});
}

bool FakeClock::AwaitWithDeadline(absl::Mutex* mu, const absl::Condition& condition,
                                  absl::Time deadline) {
  return Await(mu, condition, {.wall = deadline});
}

bool FakeClock::AwaitWithTimeout(absl::Mutex* mu, const absl::Condition& condition,
                                 absl::Duration timeout) {
  return Await(mu, condition, After(timeout));
}

bool FakeClock::AwaitWithSteadyDeadline(absl::Mutex* mu, const absl::Condition& condition,
                                        SteadyTime deadline) {
  return Await(mu, condition, {.steady = absl::Nanoseconds(deadline)});
}

bool FakeClock::WaitWithTimeout(absl::CondVar* cv, absl::Mutex* mu, absl::Duration timeout) {
  return Wait(cv, mu, After(timeout));
}

bool FakeClock::WaitWithDeadline(absl::CondVar* cv, absl::Mutex* mu, absl::Time deadline) {
  return Wait(cv, mu, {.wall = deadline});
}

bool FakeClock::WaitWithSteadyDeadline(absl::CondVar* cv, absl::Mutex* mu, SteadyTime deadline) {
  return Wait(cv, mu, {.steady = absl::Nanoseconds(deadline)});
}

FakeClock::Deadline FakeClock::After(absl::Duration timeout) {
  absl::MutexLock lock(&mu_);
  // The wall limit stays infinite. With 30 seconds elapsed, a timeout of a minute passes at 90
  // seconds.
  return {.steady = elapsed_ + timeout};
}

bool FakeClock::HasPassed(const Deadline& deadline) const {
  return now_ >= deadline.wall || elapsed_ >= deadline.steady;
}

// Lists the waiter, unless its time has already run out.
bool FakeClock::Enter(Waiter& waiter) {
  // The check and the listing share one lock. Otherwise the time could advance between them, and
  // the waiter would miss its expiry.
  absl::MutexLock lock(&mu_);
  if (HasPassed(waiter.deadline)) return false;
  waiters_.push_back(&waiter);
  return true;
}

// The waiter must not go out of scope while ExpireWaiters can still write to it. The caller holds
// `waiter.mu`, which the Await below releases so that ExpireWaiters can take it.
void FakeClock::Leave(Waiter& waiter) {
  {
    absl::MutexLock lock(&mu_);
    if (std::erase(waiters_, &waiter) != 0) return;
  }
  // ExpireWaiters has taken it off the list and may not have reached it yet.
  waiter.mu->Await(absl::Condition(&waiter.expired));
}

void FakeClock::ExpireWaiters() {
  std::vector<Waiter*> due;
  {
    absl::MutexLock lock(&mu_);
    for (Waiter* waiter : waiters_) {
      if (HasPassed(waiter->deadline)) due.push_back(waiter);
    }
    // Taken off at once, so that WaitForWaiters no longer counts threads that are about to wake.
    for (Waiter* waiter : due) std::erase(waiters_, waiter);
  }
  // `mu_` is free by now. Waiting threads take it while they hold their own mutex, so taking these
  // in the opposite order could deadlock.
  for (Waiter* waiter : due) {
    absl::MutexLock lock(waiter->mu);
    waiter->expired = true;
    // Waits on a Condition need no signal, as releasing the mutex makes it evaluate them again.
    if (waiter->cv != nullptr) waiter->cv->SignalAll();
  }
}

void FakeClock::Block(Deadline deadline) {
  const bool never = false;
  absl::Mutex mu;
  absl::MutexLock lock(&mu);
  // The condition never holds, so only the deadline ends this wait.
  Await(&mu, absl::Condition(&never), deadline);
}

bool FakeClock::Await(absl::Mutex* mu, const absl::Condition& condition, Deadline deadline) {
  Waiter waiter{deadline, mu};
  if (!condition.Eval() && Enter(waiter)) {
    const auto over = [&] { return waiter.expired || condition.Eval(); };
    mu->Await(absl::Condition(&over));
    Leave(waiter);
  }
  // Evaluated anew, because the condition may have come true along with the expiry or while Leave
  // released the mutex.
  return condition.Eval();
}

bool FakeClock::Wait(absl::CondVar* cv, absl::Mutex* mu, Deadline deadline) {
  Waiter waiter{deadline, mu, cv};
  // With no time left, this reports a timeout without waiting or releasing `mu`.
  if (!Enter(waiter)) return true;
  cv->Wait(mu);
  // Read before Leave, which may wait until `expired` is set and would make a signal look like a
  // timeout.
  const bool timed_out = waiter.expired;
  Leave(waiter);
  return timed_out;
}

}  // namespace brisant
