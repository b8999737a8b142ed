/*
 * Loads base_probe.dll anew for each test and calls its exports by name, so that slots, clean-up
 * and logging are tested inside a real DLL. Unloading it between tests also resets the slot
 * numbers, which the test that counts from 0 relies on.
 */
#include <windows.h>

#include <ctime>
#include <string>
#include <thread>
#include <utility>

#include "absl/strings/str_format.h"
#include "base/per_thread.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ::testing::AnyOf;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Destructors and exception handlers are plain functions, so they reach these directly.
HMODULE dll;
int slots[2];
std::string debugger_output;

// The signature is deduced from the arguments, so they need the exact types of the export.
// Allocate gives nullptr the type of a destructor for that reason.
template <typename Result, typename... Args>
Result Call(const char* name, Args... args) {
  void* const function = reinterpret_cast<void*>(GetProcAddress(dll, name));
  return reinterpret_cast<Result (*)(Args...)>(function)(args...);
}

int Allocate(PerThreadDestructor destructor) { return Call<int>("AllocateSlot", destructor); }
void Store(int slot, void* value) { Call<void>("StoreInSlot", slot, value); }
void Count(void* counter) { ++*static_cast<int*>(counter); }

// OutputDebugStringA raises this exception with the address of the text as its second parameter.
// Others are left to the next handler.
LONG CALLBACK KeepDebuggerOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != DBG_PRINTEXCEPTION_C) return EXCEPTION_CONTINUE_SEARCH;
  debugger_output += reinterpret_cast<const char*>(record.ExceptionInformation[1]);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// On 5 March at 14:07 this gives "I0305 14:07:". Seconds are left out.
std::string InfoPrefixNow() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  return {text, std::strftime(text, sizeof(text), "I%m%d %H:%M:", std::localtime(&now))};
}

class ProbeDll : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    dll = LoadLibraryW(L"base_probe.dll");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(dll, nullptr);
  }

  void TearDown() override { FreeLibrary(dll); }
};

TEST_F(ProbeDll, DestroysTheValuesOfTheThreadThatEnds) {
  const int slot = Allocate(Count);
  const int without_destructor = Allocate(nullptr);
  int mine = 0;
  int theirs = 0;
  Store(slot, &mine);

  // A thread that stores nothing has no array, which the callback must cope with.
  std::thread([] {}).join();
  std::thread([&] {
    Store(slot, &theirs);
    Store(without_destructor, &theirs);
  }).join();
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(mine, 0);

  // Leaves `dll` null, so TearDown doesn't release the library twice. Unloading runs the
  // destructor for this thread's value.
  FreeLibrary(std::exchange(dll, nullptr));
  EXPECT_EQ(mine, 1);
}

// The first pass only refills both slots. Passes two, three and four each count once in the lower
// slot, and the value stored last is dropped, which makes 3.
TEST_F(ProbeDll, GivesUpOnValuesThatKeepComingBackAfterFourPasses) {
  slots[0] = Allocate(Count);
  slots[1] = Allocate([](void* counter) {
    Store(slots[0], counter);
    Store(slots[1], counter);
  });
  int destroyed = 0;
  std::thread([&] { Store(slots[1], &destroyed); }).join();
  // The first pass finds the lower slot still empty.
  EXPECT_EQ(destroyed, 3);
}

TEST_F(ProbeDll, RunsOutOfSlots) {
  for (int i = 0; i < kPerThreadSlotCount; ++i) ASSERT_EQ(Allocate(nullptr), i);
  EXPECT_EQ(Allocate(nullptr), -1);
}

TEST_F(ProbeDll, LogsOneDatedLineToStandardErrorAndTheDebugger) {
  void* const handler = AddVectoredExceptionHandler(TRUE, KeepDebuggerOutput);
  testing::internal::CaptureStderr();
  // The minute may change while the line is logged, so the time is taken on both sides and either
  // may match.
  const std::string before = InfoPrefixNow();
  Call<void>("LogInfo", "hello");
  const std::string after = InfoPrefixNow();
  const std::string line = testing::internal::GetCapturedStderr();
  RemoveVectoredExceptionHandler(handler);

  EXPECT_THAT(line, AnyOf(StartsWith(before), StartsWith(after)));
  EXPECT_THAT(
      line, MatchesRegex(absl::StrFormat("I.... ..:..:..\\....... %7d probe_dll.cc:\\d+\\] hello\n",
                                         GetCurrentThreadId())));
  EXPECT_EQ(debugger_output, line);
}

}  // namespace
}  // namespace base
