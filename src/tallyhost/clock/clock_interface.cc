/*
 * Implements the Clock interface with Abseil's own time, sleep and mutex functions, behind one
 * shared object that lives until the process ends.
 */
#include "clock/clock_interface.h"

#include "absl/base/internal/raw_logging.h"
#include "absl/base/no_destructor.h"
#include "absl/time/clock.h"

namespace absl {
namespace {

class RealTimeClock final : public Clock {
 public:
  ~RealTimeClock() override { ABSL_RAW_LOG(FATAL, "RealTimeClock should never be destroyed"); }

  Time TimeNow() override { return Now(); }
  void Sleep(Duration duration) override { SleepFor(duration); }
  // A wakeup in the past gives a negative duration, for which SleepFor returns at once.
  void SleepUntil(Time wakeup) override { SleepFor(wakeup - Now()); }

  bool AwaitWithDeadline(Mutex* mu, const Condition& condition, Time deadline) override {
    return mu->AwaitWithDeadline(condition, deadline);
  }
};

}  // namespace

Clock* Clock::RealClock() {
  // NoDestructor keeps the fatal destructor from running at exit.
  static NoDestructor<RealTimeClock> clock;
  return clock.get();
}

}  // namespace absl
