#include "vorn/base/thread_local_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "vorn/base/referent.h"
#include "vorn/port/platform.h"

namespace vorn::base {
namespace {

TEST(ThreadLocalObject, GivesEachThreadItsOwnZeroedInstance) {
  ThreadLocalObject<int> number;
  *number.Get() = 1;
  std::thread([&] {
    EXPECT_EQ(*number.Get(), 0);
    *number.Get() = 2;
  }).join();
  EXPECT_EQ(*number.Get(), 1);
}

TEST(ThreadLocalObjectDeathTest, ObjectsCanStillBeMadeWhenTheKeysRunOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    for (uint32_t slot; port::AllocateTlsSlot(&slot);) {
    }
    const bool has_allocator = static_cast<bool>(MakeReferent<Referent>(nullptr)->allocator());
    std::_Exit(has_allocator ? 1 : 7);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(7),
              "\\*\\*\\*VORN error: Unable to create thread-local storage key: .+");
}

}  // namespace
}  // namespace vorn::base
