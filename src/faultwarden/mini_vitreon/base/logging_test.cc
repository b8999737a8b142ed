#include "mini_vitreon/base/logging.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <io.h>

#include <atomic>
#include <chrono>
#include <future>
#include <regex>

#include "faultbay/testing/log_capture.h"

namespace logging {
namespace {

using faultbay::test::LogCapture;
using testing::EndsWith;
using testing::HasSubstr;

MATCHER_P(Matches, pattern, "") { return std::regex_match(arg, std::regex(pattern)); }

TEST(Logging, PrefixesALineOnce) {
  LogCapture log;
  LogMessage("", "a\\b/c.cc", 120, kError) << "one\n" << L"tw\u00F6 " << base::FilePath(L"x\\y");
  const std::string ids =
      std::to_string(GetCurrentProcessId()) + ":" + std::to_string(GetCurrentThreadId());
  EXPECT_THAT(log.Take(), Matches("\\[" + ids + R"(:\d{8},\d{6}\.\d{3}:ERROR c\.cc:120\] )" +
                                  "one\ntw\u00F6 x\\\\y\n"));

  LogMessage("", "plain.cc", 1, -3);
  EXPECT_THAT(log.Take(), EndsWith(":VERBOSE3 plain.cc:1] \n"));
}

TEST(Logging, WritesNothingWithoutTheStderrBit) {
  LogCapture log;
  SetLogDestination({~kLogToStderr});
  LOG_ERROR() << "lost";
  EXPECT_EQ(log.Take(), "");
}

TEST(Logging, AppendsTheErrorFromBeforeTheLineWasBuiltAndLeavesItSet) {
  LogCapture log;
  SetLastError(ERROR_ACCESS_DENIED);
  LOG_LAST_ERROR() << "Open" << (SetLastError(ERROR_BAD_UNIT), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_THAT(log.Take(), Matches(R"(.*\] Open: \S.*\S \(5\)\n)"));

  SetLastError(ERROR_DISK_FULL);
  LOG_ERROR() << L"wide text " << (SetLastError(ERROR_BAD_UNIT), "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_THAT(log.Take(), EndsWith("] wide text \n"));

  SetLastError(0x2FFFFFFF);
  LOG_LAST_ERROR_AS_WARNING() << "Open";
  EXPECT_THAT(log.Take(),
              Matches(R"(.*WARNING.*\] Open: Error \d+ while retrieving error 805306367\n)"));
}

TEST(Logging, WritesAfterACrashAlthoughAStoppedThreadHeldTheStream) {
  LogCapture log;
  std::atomic<bool> writing = true;
  const HANDLE writer = CreateThread(
      nullptr, 0,
      [](void* writing) -> DWORD {
        while (*static_cast<std::atomic<bool>*>(writing)) _write(_fileno(stderr), ".", 1);
        return 0;
      },
      &writing, 0, nullptr);
  // Each time the writer stops as a crashed thread would, most likely within the runtime's lock.
  int late = 0;
  for (int i = 0; i < 10; ++i) {
    Sleep(1);
    SuspendThread(writer);
    auto logged =
        std::async(std::launch::async, [] { LogErrorAfterCrash("a/b.cc", 7, "crashed"); });
    late += logged.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    ResumeThread(writer);
  }
  writing = false;
  WaitForSingleObject(writer, INFINITE);
  CloseHandle(writer);
  EXPECT_EQ(late, 0);
  EXPECT_THAT(log.Take(), HasSubstr(":ERROR b.cc:7] crashed\n"));
}

// Has a breakpoint end the process with its code.
void StopAtBreakpoints(uint32_t destination) {
  SetLogDestination({destination});
  AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* pointers) -> LONG {
    return TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
  });
}

TEST(LoggingDeathTest, FailedChecksEndInABreakpoint) {
  const testing::ExitedWithCode breakpoint(EXCEPTION_BREAKPOINT);
  const size_t size = SIZE_MAX;
  EXPECT_EXIT(
      {
        StopAtBreakpoints(kLogToStderr);
        CHECK(size == 0) << "why";
      },
      breakpoint, testing::HasSubstr("] Check failed: size == 0. why"));
  EXPECT_EXIT(
      {
        StopAtBreakpoints(kLogToStderr);
        CHECK_THAT(size, <, size_t{2});
      },
      breakpoint,
      testing::HasSubstr("Check failed: size < size_t{2} (18446744073709551615 vs. 2). "));
  EXPECT_EXIT(
      {
        StopAtBreakpoints(kLogToStderr);
        CHECK_WIN32(CloseHandle(nullptr)) << "why";
      },
      breakpoint, "FATAL.*CloseHandle\\(nullptr\\)\\. why: .* \\(6\\)");
  EXPECT_EXIT(
      {
        StopAtBreakpoints(kLogToNowhere);
        NOTREACHED();
      },
      breakpoint, testing::Eq(""));
}

}  // namespace
}  // namespace logging
