/*
 * Checks when ClaimOutOfProcessException passes a crash on to the dump handler and when it
 * declines. A Crash starts out with a registration record, events and exception information that
 * can be claimed; a test changes what it needs, calls Claim and looks at the request event. The
 * tests play the handler by setting the completed event, or stay silent so that the claim runs out
 * of patience.
 */
#include "crash_report/wer_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "faultbay/util/win/exception_information.h"
#include "faultbay/util/win/scoped_handle.h"

namespace crash_reporter {
namespace {

using faultbay::ScopedKernelHANDLE;

// This process in the role of the crashed one, through a handle that cannot end it.
struct Crash {
  Crash() {
    record.version = 1;
    record.dump_request_event = request.get();
    record.dump_completed_event = completed.get();
    record.information_address = reinterpret_cast<uintptr_t>(&block);
    record.pointers = {&exception, &context};
    // Ends one byte into is_fatal, which is enough for a claim. The "short information" case takes
    // that byte away and is refused.
    information.size = offsetof(WerExceptionInformation, is_fatal) + 1;
    information.process = process.get();
    // This pseudo handle stands for whichever thread uses it, so Claim must run on the thread
    // whose id a test expects.
    information.thread = GetCurrentThread();
    information.exception.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    information.context.Rip = 0x1234;
    information.is_fatal = TRUE;
  }

  bool Claim(DWORD patience_ms) {
    return ClaimOutOfProcessException(codes, address, information, {patience_ms, patience_ms});
  }
  bool WasRequested(DWORD ms) { return WaitForSingleObject(request.get(), ms) == WAIT_OBJECT_0; }

  ScopedKernelHANDLE process{
      OpenProcess(PROCESS_ALL_ACCESS & ~PROCESS_TERMINATE, FALSE, GetCurrentProcessId())};
  ScopedKernelHANDLE request{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  ScopedKernelHANDLE completed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  faultbay::WerRegistrationRecord record = {};
  faultbay::ExceptionInformationBlock block = {};
  EXCEPTION_RECORD exception = {};
  CONTEXT context = {};
  WerExceptionInformation information = {};
  // Left empty, it lets the access violation through: GivesUpOnASilentHandler finds a request.
  std::vector<DWORD> codes;
  const void* address = &record;
};

TEST(ClaimOutOfProcessException, HandsTheExceptionOverAfterARunningDump) {
  Crash crash;
  crash.codes = {EXCEPTION_BREAKPOINT, EXCEPTION_ACCESS_VIOLATION};
  crash.record.dump_in_progress = 1;
  // Stands for the end of the running dump. The claim uses up this signal before it makes its own
  // request; without it no request follows, as in the "endless dump" case.
  SetEvent(crash.completed.get());
  const DWORD crashed_thread = GetCurrentThreadId();
  const std::jthread handler([&] {
    EXPECT_TRUE(crash.WasRequested(60'000));
    EXPECT_EQ(uint64_t{crash.block.exception_pointers},
              reinterpret_cast<uintptr_t>(&crash.record) + 29);
    EXPECT_EQ(DWORD{crash.block.thread_id}, crashed_thread);
    // Both structures start zeroed, so these values can only have come through record.pointers
    // during the claim.
    EXPECT_EQ(crash.exception.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(crash.context.Rip, 0x1234u);
    SetEvent(crash.completed.get());
  });
  EXPECT_TRUE(crash.Claim(60'000));
}

TEST(ClaimOutOfProcessException, GivesUpOnASilentHandler) {
  Crash crash;
  EXPECT_FALSE(crash.Claim(0));
  EXPECT_TRUE(crash.WasRequested(0));
}

TEST(ClaimOutOfProcessException, LeavesOtherCrashesToTheService) {
  const std::pair<const char*, std::function<void(Crash&)>> cases[] = {
      {"no record", [](Crash& c) { c.address = nullptr; }},
      {"unreadable record", [](Crash& c) { c.address = reinterpret_cast<void*>(8); }},
      {"short information", [](Crash& c) { --c.information.size; }},
      {"not fatal", [](Crash& c) { c.information.is_fatal = FALSE; }},
      {"other code", [](Crash& c) { c.codes = {EXCEPTION_BREAKPOINT}; }},
      {"other version", [](Crash& c) { c.record.version = 2; }},
      {"null event", [](Crash& c) { c.record.dump_request_event = nullptr; }},
      {"invalid event", [](Crash& c) { c.record.dump_completed_event = INVALID_HANDLE_VALUE; }},
      {"endless dump", [](Crash& c) { c.record.dump_in_progress = 1; }},
      {"unwritable context", [](Crash& c) { c.record.pointers.ContextRecord = nullptr; }},
  };
  // Each case spoils one thing in a fresh Crash. The request event must stay unset, since a
  // refusal must not wake the handler.
  for (const auto& [name, spoil] : cases) {
    Crash crash;
    spoil(crash);
    EXPECT_FALSE(crash.Claim(0)) << name;
    EXPECT_FALSE(crash.WasRequested(0)) << name;
  }
}

}  // namespace
}  // namespace crash_reporter
