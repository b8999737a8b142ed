/*
 * Implements the steady clock on Abseil's real sleeps and waits. Operations inherited from the
 * wall clock go to `wall_clock_`, except Sleep, which calls Abseil directly. Steady deadlines are
 * turned into the time left and then follow the path of the relative timeouts.
 */
#include "clock/steady_clock.h"

#include <cstdlib>

#include "absl/base/no_destructor.h"
#include "absl/time/clock.h"

// SteadyNow is defined for each platform, in steady_clock_win.cc and steady_clock_posix.cc.

namespace brisant {

RealTimeSteadyClock::~RealTimeSteadyClock() { std::abort(); }

absl::Time RealTimeSteadyClock::TimeNow() { return wall_clock_->TimeNow(); }

void RealTimeSteadyClock::Sleep(absl::Duration duration) { absl::SleepFor(duration); }

void RealTimeSteadyClock::SleepUntil(absl::Time wakeup) { wall_clock_->SleepUntil(wakeup); }

bool RealTimeSteadyClock::AwaitWithDeadline(absl::Mutex* mu, const absl::Condition& condition,
                                            absl::Time deadline) {
  return wall_clock_->AwaitWithDeadline(mu, condition, deadline);
}

// A deadline already reached leaves zero or less to sleep, so this returns at once.
void RealTimeSteadyClock::SleepUntilSteady(SteadyTime wakeup) { Sleep(TimeLeft(wakeup)); }

bool RealTimeSteadyClock::AwaitWithTimeout(absl::Mutex* mu, const absl::Condition& condition,
                                           absl::Duration timeout) {
  return mu->AwaitWithTimeout(condition, timeout);
}

bool RealTimeSteadyClock::AwaitWithSteadyDeadline(absl::Mutex* mu, const absl::Condition& condition,
                                                  SteadyTime deadline) {
  // The time left is computed once, before the wait begins. Waiting for `mu` again afterwards can
  // make the call last longer.
  return AwaitWithTimeout(mu, condition, TimeLeft(deadline));
}

bool RealTimeSteadyClock::WaitWithTimeout(absl::CondVar* cv, absl::Mutex* mu,
                                          absl::Duration timeout) {
  return cv->WaitWithTimeout(mu, timeout);
}

bool RealTimeSteadyClock::WaitWithDeadline(absl::CondVar* cv, absl::Mutex* mu,
                                           absl::Time deadline) {
  // Goes to the condition variable itself, as absl::Clock has no such wait. The deadline is thus
  // measured on the system's time, whatever `wall_clock_` tells.
  return cv->WaitWithDeadline(mu, deadline);
}

bool RealTimeSteadyClock::WaitWithSteadyDeadline(absl::CondVar* cv, absl::Mutex* mu,
                                                 SteadyTime deadline) {
  return WaitWithTimeout(cv, mu, TimeLeft(deadline));
}

// Subtracting durations cannot overflow, however far in the past the deadline lies.
absl::Duration RealTimeSteadyClock::TimeLeft(SteadyTime deadline) {
  // With a deadline of 5,000,000,000 and a steady time of 3,000,000,000 this is two seconds. Past
  // deadlines give a negative duration.
  return absl::Nanoseconds(deadline) - absl::Nanoseconds(SteadyNow());
}

SteadyClock* DefaultSteadyClock() {
  // Built once, on the first call, even if several threads make it together. NoDestructor matters
  // here because the destructor would abort the process at exit.
  static absl::NoDestructor<RealTimeSteadyClock> clock(absl::Clock::RealClock());
  return clock.get();
}

}  // namespace brisant
