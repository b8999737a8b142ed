#include "faultbay/util/win/child_process.h"

#include "faultbay/util/win/scoped_handle.h"
#include "gtest/gtest.h"

namespace faultbay {
namespace {

// Neither program exists, so a start succeeds only if the command line decides what runs.
TEST(StartChildProcess, LeavesOnlyTheDllRunnerToTheCommandLine) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  const ScopedKernelHANDLE event(CreateEventW(&inheritable, FALSE, FALSE, nullptr));
  const auto start = [&](const wchar_t* program) {
    return StartChildProcess(base::FilePath(program), L"cmd.exe /c exit", {event.get()});
  };
  EXPECT_TRUE(start(LR"(missing\RunDll32.EXE)"));
  EXPECT_FALSE(start(LR"(missing\other.exe)"));
}

}  // namespace
}  // namespace faultbay
