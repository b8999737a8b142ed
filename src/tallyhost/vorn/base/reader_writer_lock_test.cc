#include "vorn/base/reader_writer_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vorn/port/platform.h"

namespace vorn::base {
namespace {

TEST(ReaderWriterLock, AdmitsReadersTogether) {
  ReaderWriterLock lock;
  lock.LockShared();
  std::thread([&] {
    lock.LockShared();
    lock.UnlockShared();
  }).join();
  lock.UnlockShared();
}

TEST(ReaderWriterLock, ReadersNeverSeeHalfAWrite) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  ReaderWriterLock lock;
  int halves = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        lock.Lock();
        ++halves;
        port::YieldThread();
        ++halves;
        lock.Unlock();
        lock.LockShared();
        EXPECT_EQ(halves % 2, 0);
        lock.UnlockShared();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(halves, 2 * kThreads * kRounds);
}

}  // namespace
}  // namespace vorn::base
