// What a client does changes its process for good, so every case runs in a process of its own.
// tests/crash_test.py covers the paths that end in a dump.

#include "faultbay/client/faultbay_client.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "faultbay/client/crash_paths.h"
#include "faultbay/testing/replace_import.h"
#include "faultbay/util/win/exception_information.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mini_vitreon/base/logging.h"

extern "C" void* __imp_AddVectoredExceptionHandler;
extern "C" void* __imp_CreateEventW;
extern "C" void* __imp_OpenProcess;
extern "C" void* __imp_Sleep;

namespace faultbay {
namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr DWORD kTestException = 0xE0000001;

HANDLE NewEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

void Crash() { RaiseException(kTestException, 0, 0, nullptr); }

std::atomic<bool> g_dump_returned = false;

void RequestDumpInTheBackground() {
  std::thread([] {
    FaultbayClient::DumpWithoutCrash({});
    g_dump_returned = true;
  }).detach();
}

bool AwaitDumpReturn(int ms) {
  for (; ms > 0 && !g_dump_returned; --ms) Sleep(1);
  return g_dump_returned;
}

// Does the least that a handler could: ends the process with the code that the crash block names.
[[noreturn]] void ExitOnCrashRequest(HANDLE request, uint64_t block_address) {
  if (WaitForSingleObject(request, 30'000) != WAIT_OBJECT_0) std::_Exit(1);
  const auto* block = reinterpret_cast<const ExceptionInformationBlock*>(block_address);
  const auto* pointers = reinterpret_cast<const EXCEPTION_POINTERS*>(block->exception_pointers);
  std::_Exit(pointers->ExceptionRecord->ExceptionCode);
}

class FaultbayClientDeathTest : public ::testing::Test {
 protected:
  FaultbayClient client_;
};

TEST_F(FaultbayClientDeathTest, AFailedAttachLeavesTheProcessUnconnected) {
  const auto attach = [&] {
    const auto filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    const bool attached = client_.ConnectToHandlerPipe(LR"(\\.\pipe\faultbay_nobody)");
    FaultbayClient::DumpWithoutCrash({});
    std::_Exit(attached || FaultbayClient::RegisterWerModule(L"module.dll") ||
               SetUnhandledExceptionFilter(nullptr) != filter);
  };
  EXPECT_EXIT(attach(), ExitedWithCode(0),
              AllOf(HasSubstr("] CreateFile: "), HasSubstr("] not connected")));
}

TEST_F(FaultbayClientDeathTest, AStartWithoutEventsFails) {
  const auto start = [&] {
    test::ReplaceImport(__imp_CreateEventW, +[]() -> HANDLE { return nullptr; });
    if (client_.StartHandler(base::FilePath(L"missing.exe"), {}, {}, "", {}, {}, true, false, {})) {
      std::_Exit(1);
    }
    Crash();
  };
  EXPECT_EXIT(start(), ExitedWithCode(kCrashNotReportedExitCode),
              AllOf(HasSubstr("] CreateEvent: "), Not(HasSubstr("CreateProcess")),
                    HasSubstr("crash server failed to launch, self-terminating")));
}

TEST_F(FaultbayClientDeathTest, ACrashDuringTheStartWaitsForItsOutcome) {
  const auto crash_early = [] {
    const ClientAddresses addresses = internal::PrepareForHandler();
    const DumpEvents events = {NewEvent(), NewEvent(), NewEvent()};
    internal::SetConnection(events, nullptr);
    const auto registration = internal::InstallCrashPaths();
    std::thread crashing(Crash);
    if (WaitForSingleObject(events.crash_request, 200) != WAIT_TIMEOUT) std::_Exit(2);
    internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
    ExitOnCrashRequest(events.crash_request, addresses.crash_information);
  };
  EXPECT_EXIT(crash_early(), ExitedWithCode(kTestException), "");
}

TEST_F(FaultbayClientDeathTest, ACrashInTheMidstOfAnAttachReachesTheHandler) {
  const auto attach = [&] {
    const std::wstring name = LR"(\\.\pipe\attach_)" + std::to_wstring(GetCurrentProcessId());
    const ScopedFileHANDLE pipe = CreatePipeInstance(name, PipeInstance::kFirst);
    std::thread handler([&] {
      ClientToServerMessage request;
      const HANDLE event = NewEvent();
      // A ping, which learns the handler's process, comes first.
      for (const uint32_t answer : {uint32_t{GetCurrentProcessId()}, EncodeHandle(event)}) {
        const ServerToClientMessage reply = {.crash_request_event = answer};
        DWORD size;
        ConnectNamedPipe(pipe.get(), nullptr);
        ::ReadFile(pipe.get(), &request, sizeof(request), &size, nullptr);
        WriteFile(pipe.get(), &reply, sizeof(reply), &size, nullptr);
        FlushFileBuffers(pipe.get());
        DisconnectNamedPipe(pipe.get());
      }
      ExitOnCrashRequest(event, request.addresses.crash_information);
    });
    // This call directly follows the one that installs the filter.
    test::ReplaceImport(__imp_AddVectoredExceptionHandler, Crash);
    client_.ConnectToHandlerPipe(name);
  };
  EXPECT_EXIT(attach(), ExitedWithCode(kTestException), "");
}

TEST_F(FaultbayClientDeathTest, OnlyTheFirstCrashIsAnnounced) {
  const auto crash_twice = [] {
    const ClientAddresses addresses = internal::PrepareForHandler();
    const DumpEvents events = {NewEvent(), NewEvent(), NewEvent()};
    internal::SetConnection(events, nullptr);
    internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
    const auto registration = internal::InstallCrashPaths();
    std::thread first(Crash);
    WaitForSingleObject(events.crash_request, INFINITE);
    std::thread second(RaiseException, kTestException + 1, 0, 0, nullptr);
    if (WaitForSingleObject(events.crash_request, 200) != WAIT_TIMEOUT) std::_Exit(2);
    SetEvent(events.crash_request);
    ExitOnCrashRequest(events.crash_request, addresses.crash_information);
  };
  EXPECT_EXIT(crash_twice(), ExitedWithCode(kTestException), "");
}

// A handler that serves the process, and where it finds a crash.
DumpEvents g_working;
ClientAddresses g_addresses;

void ConnectToWorkingHandler() {
  g_addresses = internal::PrepareForHandler();
  g_working = {NewEvent(), NewEvent(), NewEvent()};
  internal::SetConnection(g_working, nullptr);
  internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
}

TEST_F(FaultbayClientDeathTest, ACrashDuringASecondStartReachesTheWorkingHandler) {
  const auto crash = [&] {
    ConnectToWorkingHandler();
    const auto registration = internal::InstallCrashPaths();
    // The new handler is about to be started when another thread crashes.
    test::ReplaceImport(
        __imp_OpenProcess, +[](DWORD, BOOL, DWORD) -> HANDLE {
          std::thread(Crash).detach();
          ExitOnCrashRequest(g_working.crash_request, g_addresses.crash_information);
        });
    client_.StartHandler(base::FilePath(L"missing.exe"), {}, {}, "", {}, {}, true, false, {});
  };
  EXPECT_EXIT(crash(), ExitedWithCode(kTestException), "");
}

TEST_F(FaultbayClientDeathTest, ASecondStartThatFailsLeavesTheWorkingConnection) {
  const auto request = [&] {
    ConnectToWorkingHandler();
    const auto registration = internal::InstallCrashPaths();
    test::ReplaceImport(
        __imp_OpenProcess, +[](DWORD, BOOL, DWORD) -> HANDLE {
          RequestDumpInTheBackground();
          if (WaitForSingleObject(g_working.dump_request, 10'000) != WAIT_OBJECT_0) std::_Exit(2);
          SetEvent(g_working.dump_completed);
          return nullptr;
        });
    if (client_.StartHandler(base::FilePath(L"missing.exe"), {}, {}, "", {}, {}, true, false, {})) {
      std::_Exit(1);
    }
    if (!AwaitDumpReturn(10'000)) std::_Exit(3);
    std::thread(ExitOnCrashRequest, g_working.crash_request, g_addresses.crash_information)
        .detach();
    Crash();
  };
  EXPECT_EXIT(request(), ExitedWithCode(kTestException), "");
}

TEST_F(FaultbayClientDeathTest, ASecondStartWithoutEventsLeavesADumpToTheWorkingHandler) {
  const auto request = [&] {
    internal::PrepareForHandler();
    const DumpEvents working = {NewEvent(), NewEvent(), NewEvent()};
    internal::SetConnection(working, nullptr);
    internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
    RequestDumpInTheBackground();
    WaitForSingleObject(working.dump_request, INFINITE);
    test::ReplaceImport(__imp_CreateEventW, +[]() -> HANDLE { return nullptr; });
    if (client_.StartHandler(base::FilePath(L"missing.exe"), {}, {}, "", {}, {}, true, false, {})) {
      std::_Exit(1);
    }
    if (AwaitDumpReturn(200)) std::_Exit(2);
    SetEvent(working.dump_completed);
    std::_Exit(AwaitDumpReturn(10'000) ? 0 : 3);
  };
  EXPECT_EXIT(request(), ExitedWithCode(0), "");
}

// A process that has ended.
HANDLE EndedProcess() {
  wchar_t command[] = L"cmd.exe /c exit";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child;
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &child)) {
    std::_Exit(2);
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  return child.hProcess;
}

TEST_F(FaultbayClientDeathTest, NeitherADumpNorACrashWaitsForAHandlerThatHasEnded) {
  const auto crash = [] {
    internal::PrepareForHandler();
    internal::SetConnection({NewEvent(), NewEvent(), NewEvent()}, EndedProcess());
    internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
    const auto registration = internal::InstallCrashPaths();
    FaultbayClient::DumpWithoutCrash({});
    Crash();
  };
  EXPECT_EXIT(crash(), ExitedWithCode(kCrashNotReportedExitCode),
              AllOf(HasSubstr("] crash server has exited, no dump captured"),
                    HasSubstr("crash server has exited, self-terminating")));
}

TEST_F(FaultbayClientDeathTest, ACrashGivesASilentHandlerOneMinute) {
  const auto crash = [] {
    internal::PrepareForHandler();
    internal::SetConnection({NewEvent(), NewEvent(), NewEvent()}, nullptr);
    internal::SetHandlerStartState(internal::HandlerStartState::kStarted);
    const auto registration = internal::InstallCrashPaths();
    test::ReplaceImport(__imp_Sleep, +[](DWORD ms) { LOG_INFO() << "slept " << ms << ";"; });
    Crash();
  };
  EXPECT_EXIT(crash(), ExitedWithCode(kCrashNotReportedExitCode),
              AllOf(HasSubstr("slept 60000;"),
                    HasSubstr("crash server did not respond, self-terminating")));
}

}  // namespace
}  // namespace faultbay
