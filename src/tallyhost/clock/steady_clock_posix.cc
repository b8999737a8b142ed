/*
 * Reads the standard library's monotonic clock and returns its count in nanoseconds.
 */
#include <chrono>

#include "clock/steady_clock.h"

namespace brisant {

SteadyTime RealTimeSteadyClock::SteadyNow() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace brisant
