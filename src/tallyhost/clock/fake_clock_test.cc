/*
 * Runs real threads against a FakeClock and moves its time from the test's thread. WaitForWaiters
 * comes before each step that must find a thread waiting, which keeps the results independent of
 * scheduling.
 */
#include "clock/fake_clock.h"

#include <future>
#include <thread>

#include "gtest/gtest.h"

namespace brisant {
namespace {

TEST(FakeClock, DrivesAPeriodicThreadRoundByRound) {
  FakeClock clock;
  absl::Mutex mu;
  bool stop = false;
  int rounds = 0;
  std::thread worker([&] {
    absl::MutexLock lock(&mu);
    while (
        !clock.AwaitWithDeadline(&mu, absl::Condition(&stop), clock.TimeNow() + absl::Minutes(1)))
      ++rounds;
  });
  clock.WaitForWaiters(1);
  for (int half_minutes = 1; half_minutes <= 200; ++half_minutes) {
    clock.Advance(absl::Seconds(30));
    // An expired waiter is off the list before Advance returns, so this waits until the worker has
    // counted its round and waits again.
    clock.WaitForWaiters(1);
    absl::MutexLock lock(&mu);
    // Only every second step completes a minute: after 3 half minutes there is 1 round, after 200
    // there are 100.
    EXPECT_EQ(rounds, half_minutes / 2);
  }
  mu.Lock();
  stop = true;
  mu.Unlock();
  // The deadline may pass while the worker is already leaving.
  clock.Advance(absl::Minutes(1));
  worker.join();
  EXPECT_EQ(rounds, 100);
}

TEST(FakeClock, AJumpOfTheWallTimeEndsOnlyWaitsOnTheWallTime) {
  FakeClock clock;
  const absl::Time tomorrow = clock.TimeNow() + absl::Hours(24);
  std::thread on_wall_time([&] { clock.SleepUntil(tomorrow); });
  std::thread on_steady_time([&] { clock.Sleep(absl::Seconds(1)); });
  clock.WaitForWaiters(2);
  clock.SetTime(tomorrow);
  on_wall_time.join();
  // The sleeper on steady time is still listed after the jump.
  clock.WaitForWaiters(1);
  clock.Advance(absl::Seconds(1));
  on_steady_time.join();
  EXPECT_EQ(clock.SteadyNow(), 1'000'000'000);
}

TEST(FakeClock, TellsASignalFromATimeout) {
  FakeClock clock;
  absl::Mutex mu;
  absl::CondVar cv;
  for (const bool time_out : {false, true}) {
    auto timed_out = std::async(std::launch::async, [&] {
      absl::MutexLock lock(&mu);
      return clock.WaitWithTimeout(&cv, &mu, absl::Seconds(1));
    });
    // The thread is listed before it waits on `cv`, but holds `mu` in between. Signalling under
    // `mu` therefore cannot come too early.
    clock.WaitForWaiters(1);
    if (time_out) {
      clock.Advance(absl::Seconds(1));
    } else {
      absl::MutexLock lock(&mu);
      cv.Signal();
    }
    EXPECT_EQ(timed_out.get(), time_out);
  }
}

}  // namespace
}  // namespace brisant
