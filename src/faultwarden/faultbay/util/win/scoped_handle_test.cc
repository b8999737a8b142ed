#include "faultbay/util/win/scoped_handle.h"

#include <gtest/gtest.h>

namespace faultbay {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags;
  return GetHandleInformation(handle, &flags);
}

TEST(ScopedHandle, ClosesOnceAndOnlyWhatItStillOwns) {
  const HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    ScopedKernelHANDLE owner(first);
    owner = ScopedKernelHANDLE(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(second));
  }
  EXPECT_FALSE(IsOpen(second));
}

TEST(ScopedHandleDeathTest, StopsAtAHandleThatItAlreadyHolds) {
  ScopedKernelHANDLE owner(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  EXPECT_DEATH(owner.reset(owner.get()), "");
}

}  // namespace
}  // namespace faultbay
