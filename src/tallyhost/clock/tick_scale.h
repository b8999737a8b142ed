#pragma once

#include <cstdint>

namespace brisant {

// Turns readings of a counter with a fixed frequency into nanoseconds.
class TickScale {
 public:
  explicit constexpr TickScale(int64_t ticks_per_second)
      : ticks_per_second_(ticks_per_second),
        whole_nanos_per_tick_(
            kNanosPerSecond % ticks_per_second == 0 ? kNanosPerSecond / ticks_per_second : 0) {}

  constexpr int64_t ToNanoseconds(int64_t ticks) const {
    // The usual counter runs at 10 MHz, which needs no division.
    if (whole_nanos_per_tick_ != 0) return ticks * whole_nanos_per_tick_;
    // Whole seconds are scaled apart so that the product cannot overflow.
    return ticks / ticks_per_second_ * kNanosPerSecond +
           ticks % ticks_per_second_ * kNanosPerSecond / ticks_per_second_;
  }

 private:
  static constexpr int64_t kNanosPerSecond = 1'000'000'000;

  int64_t ticks_per_second_;
  int64_t whole_nanos_per_tick_;  // Zero unless a tick is a whole number of nanoseconds.
};

}  // namespace brisant
