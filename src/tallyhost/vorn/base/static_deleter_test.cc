#include "vorn/base/static_deleter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "absl/synchronization/barrier.h"
#include "absl/synchronization/notification.h"
#include "vorn/base/background_task.h"
#include "vorn/base/worker_pool.h"

namespace vorn::base {
namespace {

template <char kName>
struct Noisy {
  static void Use() {
    static constinit std::atomic<Noisy*> instance = nullptr;
    GetSingleton<Noisy>(instance, "Noisy*");
  }
  ~Noisy() { std::fputc(kName, stderr); }
};

class StaticDeleterDeathTest : public testing::Test {
 protected:
  // A forked child would inherit the singletons of earlier tests.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StaticDeleterDeathTest, DeletesNewestFirstAtExit) {
  const auto run = [] {
    Noisy<'a'>::Use();
    Noisy<'b'>::Use();
    Noisy<'a'>::Use();
    Noisy<'c'>::Use();
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "^cba$");
}

TEST_F(StaticDeleterDeathTest, ALivePoolPutsTheDeletionOff) {
  struct Idle : WorkerPool::Worker {
    void DoWork() override {}
    std::string GetName() const override { return "Idle"; }
  };
  const auto run = [] {
    static Idle worker;
    static WorkerPool* pool;
    // Registered first, so it runs after the registry's own handler.
    std::atexit([] {
      std::fputc('|', stderr);
      delete pool;
    });
    Noisy<'a'>::Use();
    pool = new WorkerPool(&worker);
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "^\\|a$");
}

TEST_F(StaticDeleterDeathTest, ABackgroundTaskPutsTheDeletionOff) {
  const auto run = [] {
    Noisy<'a'>::Use();
    RunInBackground([] { absl::Notification().WaitForNotification(); });
    std::fputc('|', stderr);
    std::exit(7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7), "^\\|$");
}

TEST(Singleton, RacingThreadsShareOneInstance) {
  static absl::Barrier both_constructing(2);
  static std::atomic<int> alive = 0;
  struct Contended {
    Contended() {
      ++alive;
      both_constructing.Block();
    }
    ~Contended() { --alive; }
  };
  static constinit std::atomic<Contended*> instance = nullptr;
  Contended* theirs = nullptr;
  std::thread other([&] { theirs = &GetSingleton<Contended>(instance, "Contended*"); });
  Contended* ours = &GetSingleton<Contended>(instance, "Contended*");
  other.join();
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(alive, 1);
}

}  // namespace
}  // namespace vorn::base
