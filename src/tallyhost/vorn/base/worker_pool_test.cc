#include "vorn/base/worker_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <utility>

namespace vorn::base {
namespace {

class FunctionWorker : public WorkerPool::Worker {
 public:
  explicit FunctionWorker(std::function<void()> work) : work_(std::move(work)) {}
  void DoWork() override { work_(); }
  std::string GetName() const override { return "FunctionWorker"; }

 private:
  const std::function<void()> work_;
};

void Post(WorkerPool& pool, int units) {
  for (int i = 0; i < units; ++i) EXPECT_TRUE(pool.work_semaphore().Post());
}

TEST(WorkerPool, RunsEachUnitOnceButOnlyAfterResume) {
  constexpr int kUnits = 2000;
  std::atomic<bool> resumed = false;
  port::CountingSemaphore calls;
  FunctionWorker worker([&] {
    EXPECT_TRUE(resumed);
    calls.Post();
  });
  WorkerPool pool(&worker);
  pool.Resize(4);
  Post(pool, kUnits);
  resumed = true;
  pool.Resume();
  for (int i = 0; i < kUnits; ++i) ASSERT_TRUE(calls.Wait());
  EXPECT_FALSE(calls.TryWait());

  pool.Resize(0);
  int calls_by_stopping = 0;
  while (calls.TryWait()) ++calls_by_stopping;
  EXPECT_LE(calls_by_stopping, 4);
}

TEST(WorkerPool, AllThreadsWorkAtOnceAfterGrowingAndShrinking) {
  std::atomic<int> seats = 0;
  port::CountingSemaphore seated;
  port::CountingSemaphore dismissed;
  FunctionWorker worker([&] {
    if (seats-- <= 0) return;
    seated.Post();
    dismissed.Wait();
  });
  WorkerPool pool(&worker);
  pool.Resize(3);
  pool.Resume();
  for (int size : {20, 5}) {
    pool.Resize(size);
    seats = size;
    Post(pool, size);
    for (int i = 0; i < size; ++i) ASSERT_TRUE(seated.Wait());
    for (int i = 0; i < size; ++i) dismissed.Post();
  }
}

TEST(WorkerPool, AUnitThatThrowsEndsNeitherItsThreadNorTheProcess) {
  std::atomic<int> units = 0;
  port::CountingSemaphore done;
  FunctionWorker worker([&] {
    if (units++ == 0) throw std::bad_alloc();
    done.Post();
  });
  WorkerPool pool(&worker);
  pool.Resize(1);
  pool.Resume();
  testing::internal::CaptureStderr();
  Post(pool, 2);
  ASSERT_TRUE(done.Wait());
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Exception in a unit of work: std::bad_alloc"));
}

TEST(WorkerPool, StopsThreadsThatWereNeverResumed) {
  FunctionWorker worker([] {});
  WorkerPool pool(&worker);
  pool.Resize(5);
  Post(pool, 2);
}

TEST(WorkerPoolDeathTest, NeedsAWorker) {
  EXPECT_DEATH(WorkerPool(nullptr),
               "FATAL \\[.*logging.h:.+\\] CHECK_NOTNULL failed: "
               "expression=''worker' Must be non NULL' ");
}

}  // namespace
}  // namespace vorn::base
