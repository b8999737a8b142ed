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
    return StartChildProcess(base::FilePath(program), L"cmd.exe /c exit", {event.get()}).is_valid();
  };
  EXPECT_TRUE(start(LR"(missing\RunDll32.EXE)"));
  EXPECT_FALSE(start(LR"(missing\other.exe)"));
}

TEST(StartChildProcess, GivesTheChildsProcess) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  const ScopedKernelHANDLE event(CreateEventW(&inheritable, FALSE, FALSE, nullptr));
  const ScopedKernelHANDLE child =
      StartChildProcess(base::FilePath(L"rundll32.exe"), L"cmd.exe /c exit 7", {event.get()});
  ASSERT_EQ(WaitForSingleObject(child.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(child.get(), &code));
  EXPECT_EQ(code, 7u);
}

}  // namespace
}  // namespace faultbay
