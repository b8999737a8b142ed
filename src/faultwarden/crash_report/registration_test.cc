#include "crash_report/registration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "faultbay/testing/log_capture.h"

namespace crash_reporter {
namespace {

TEST(Register, LetsOtherCallsButNoOtherRegistrationInWhileItConnects) {
  faultbay::test::LogCapture log;
  std::atomic<int> connecting = 0;
  const auto register_often = [&](const std::wstring& version) {
    for (int i = 0; i < 100; ++i) {
      // A refused product name keeps the registration off the disk.
      Register({L"..", version, L""}, [&](CrashHandler& handler) {
        EXPECT_EQ(++connecting, 1);
        std::thread([&] { EXPECT_EQ(LockedCrashHandler("").operator->(), &handler); }).join();
        return --connecting == 0;
      });
    }
  };
  const std::jthread other(register_often, L"1");
  register_often(L"2");
}

}  // namespace
}  // namespace crash_reporter
