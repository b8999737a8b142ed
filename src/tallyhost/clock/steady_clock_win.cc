/*
 * Reads the performance counter and scales its ticks to nanoseconds.
 */
#include <windows.h>

#include "clock/steady_clock.h"
#include "clock/tick_scale.h"

namespace brisant {

SteadyTime RealTimeSteadyClock::SteadyNow() {
  // The frequency is fixed while the system runs, so one lookup serves all calls.
  static const TickScale scale = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return TickScale(frequency.QuadPart);
  }();
  LARGE_INTEGER ticks;
  QueryPerformanceCounter(&ticks);
  return scale.ToNanoseconds(ticks.QuadPart);
}

}  // namespace brisant
