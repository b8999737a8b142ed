#include "crash_report/registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "faultbay/testing/log_capture.h"

namespace crash_reporter {
namespace {

// A refused product name keeps the registrations off the disk.
bool RegisterOffline(const std::function<bool(CrashHandler&)>& connect) {
  return Register({L"..", L"1", L""}, connect);
}

CrashHandler* Current() { return LockedCrashHandler("").operator->(); }

TEST(Register, LetsNoOtherRegistrationInWhileItConnects) {
  faultbay::test::LogCapture log;
  std::atomic<int> connecting = 0;
  const auto register_often = [&] {
    for (int i = 0; i < 100; ++i) {
      RegisterOffline([&](CrashHandler&) {
        EXPECT_EQ(++connecting, 1);
        // Other calls go on meanwhile.
        std::thread(Current).join();
        return --connecting == 0 && i % 2 == 0;
      });
    }
  };
  const std::jthread other(register_often);
  register_often();
}

TEST(Register, KeepsTheEarlierHandlerUntilANewOneHasConnected) {
  faultbay::test::LogCapture log;
  CrashHandler* earlier = nullptr;
  RegisterOffline([&](CrashHandler& handler) { return (earlier = &handler) != nullptr; });
  ASSERT_EQ(Current(), earlier);
  earlier->UpdateAnnotation("kept", "yes");

  for (const bool connects : {false, true}) {
    CrashHandler* connected = nullptr;
    EXPECT_EQ(RegisterOffline([&](CrashHandler& handler) {
                std::thread([&] { EXPECT_EQ(Current(), earlier); }).join();
                connected = &handler;
                return connects;
              }),
              connects);
    EXPECT_EQ(Current(), connects ? connected : earlier);
    EXPECT_EQ(Current()->GetAnnotations().count("kept"), connects ? 0 : 1);
  }
  EXPECT_THAT(log.Take(), testing::HasSubstr("] The new registration failed. The earlier one"));
}

}  // namespace
}  // namespace crash_reporter
