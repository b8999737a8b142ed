/*
 * Checks tick scaling at large counts and the real clocks' waiting, wall time and lifetime. The
 * waiting tests use deadlines in the past, so a clock that ignored them would hang the test.
 */
#include "clock/steady_clock.h"

#include <cstdint>
#include <limits>

#include "absl/base/no_destructor.h"
#include "clock/fake_clock.h"
#include "clock/tick_scale.h"
#include "gtest/gtest.h"

namespace brisant {
namespace {

TEST(TickScale, IsExactAfterYearsOfUptime) {
  // Half of these 100 years is used below: at 3 GHz the full span would be about 9.46e18 ticks,
  // beyond int64, while half is 4.73e18. The frequencies are even, so the added half second is a
  // whole number of ticks.
  constexpr int64_t kSeconds = 100 * 365 * 86'400LL;
  for (const int64_t frequency : {10'000'000LL, 3'579'546LL, 24'000'000LL, 3'000'000'000LL}) {
    EXPECT_EQ(TickScale(frequency).ToNanoseconds(kSeconds / 2 * frequency + frequency / 2),
              kSeconds / 2 * 1'000'000'000 + 500'000'000)
        << frequency;
  }
}

TEST(RealClocks, DoNotBlockOnceTheTimeHasPassed) {
  SteadyClock& clock = *DefaultSteadyClock();
  constexpr SteadyTime kLongAgo = std::numeric_limits<SteadyTime>::min();
  clock.Sleep(-absl::InfiniteDuration());
  clock.SleepUntil(absl::UnixEpoch());
  clock.SleepUntilSteady(kLongAgo);

  absl::Mutex mu;
  absl::CondVar cv;
  absl::MutexLock lock(&mu);
  // A deadline that has passed does not decide the result: the await still reports whether the
  // condition holds.
  for (const bool holds : {false, true}) {
    EXPECT_EQ(clock.AwaitWithDeadline(&mu, absl::Condition(&holds), absl::UnixEpoch()), holds);
    EXPECT_EQ(clock.AwaitWithSteadyDeadline(&mu, absl::Condition(&holds), kLongAgo), holds);
  }
  // True means that the deadline ended the wait; nothing signals `cv` here.
  EXPECT_TRUE(clock.WaitWithDeadline(&cv, &mu, absl::UnixEpoch()));
  EXPECT_TRUE(clock.WaitWithSteadyDeadline(&cv, &mu, kLongAgo));
}

TEST(RealClocks, TakeOnlyTheWallTimeFromTheWrappedClock) {
  // Static because `clock` keeps using it and is itself never destroyed.
  static FakeClock wall(absl::FromUnixSeconds(42));
  static absl::NoDestructor<RealTimeSteadyClock> clock(&wall);
  const SteadyTime start = clock->SteadyNow();
  // On the fake clock this sleep would never end.
  clock->Sleep(absl::Milliseconds(2));
  EXPECT_GT(clock->SteadyNow(), start);
  EXPECT_EQ(clock->TimeNow(), absl::FromUnixSeconds(42));
}

TEST(RealClocks, MustNotBeDestroyed) {
  EXPECT_DEATH(absl::Clock::RealClock()->~Clock(), "RealTimeClock should never be destroyed");
  EXPECT_DEATH(DefaultSteadyClock()->~SteadyClock(), "");
}

}  // namespace
}  // namespace brisant
