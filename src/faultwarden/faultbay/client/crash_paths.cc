#include "faultbay/client/crash_paths.h"

#include <atomic>
#include <csignal>
#include <cstdint>

#include "faultbay/client/faultbay_client.h"
#include "faultbay/util/misc/thread_context.h"
#include "faultbay/util/win/critical_section_with_debug_info.h"
#include "faultbay/util/win/exception_information.h"
#include "mini_vitreon/base/critical_section_lock.h"
#include "mini_vitreon/base/logging.h"

// MinGW's werapi.h does not compile.
extern "C" __declspec(dllimport) HRESULT WINAPI
WerRegisterRuntimeExceptionModule(PCWSTR callback_dll, PVOID context);

namespace faultbay {
namespace {

using internal::HandlerStartState;

constexpr DWORD kHeapCorruptionCode = 0xC0000374;  // STATUS_HEAP_CORRUPTION
constexpr DWORD kAbortCode = 0x40000015;           // STATUS_FATAL_APP_EXIT
constexpr DWORD kCrashDumpTimeoutMs = 60'000;

std::atomic<HandlerStartState> g_handler_start_state = HandlerStartState::kUnknown;
std::atomic<HANDLE> g_crash_request_event = INVALID_HANDLE_VALUE;
std::atomic<HANDLE> g_handler_process = nullptr;
std::atomic<int32_t> g_crashed = 0;
std::atomic<base::CriticalSectionLock*> g_non_crash_dump_lock = nullptr;

// Other processes read these.
ExceptionInformationBlock g_crash_information;
ExceptionInformationBlock g_non_crash_information;
CRITICAL_SECTION g_debug_critical_section;
WerRegistrationRecord g_wer_record = {.version = WerRegistrationRecord::kVersion,
                                      .dump_request_event = INVALID_HANDLE_VALUE,
                                      .dump_completed_event = INVALID_HANDLE_VALUE,
                                      .dump_in_progress = 0,
                                      .information_address = 0,
                                      .pointers = {},
                                      .exception = {},
                                      .padding = {},
                                      .context = {}};

uint64_t AddressOf(const void* object) { return reinterpret_cast<uint64_t>(object); }

// Waits out a start that is still running and returns whether there is a handler.
bool AwaitHandlerStart() {
  while (g_handler_start_state == HandlerStartState::kUnknown) Sleep(1);
  return g_handler_start_state == HandlerStartState::kStarted;
}

bool CheckConnected() {
  if (g_wer_record.dump_request_event != INVALID_HANDLE_VALUE &&
      g_wer_record.dump_completed_event != INVALID_HANDLE_VALUE) {
    return true;
  }
  LOG_ERROR() << "not connected";
  return false;
}

EXCEPTION_RECORD MakeExceptionRecord(DWORD code, DWORD flags, const CONTEXT& context) {
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  return record;
}

void Publish(const EXCEPTION_POINTERS* pointers, ExceptionInformationBlock& block) {
  block.thread_id = GetCurrentThreadId();
  block.exception_pointers = AddressOf(pointers);
}

// Returns whether the handler's process ended within `milliseconds`. Without one to wait on, just
// waits.
bool AwaitHandlerExit(DWORD milliseconds) {
  const HANDLE process = g_handler_process;
  const DWORD result =
      process == nullptr ? WAIT_FAILED : WaitForSingleObject(process, milliseconds);
  if (result == WAIT_FAILED) Sleep(milliseconds);
  return result == WAIT_OBJECT_0;
}

// Waits for `completed`, or until `handler`, unless it is null, has ended.
void AwaitDumpCompletion(HANDLE completed, HANDLE handler) {
  const HANDLE signals[] = {completed, handler};
  const DWORD count = handler == nullptr ? 1 : 2;
  // Of both, the first wins: a handler may end right after it has answered.
  switch (WaitForMultipleObjects(count, signals, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
      break;
    case WAIT_OBJECT_0 + 1:
      LOG_ERROR() << "crash server has exited, no dump captured";
      break;
    default:
      LOG_LAST_ERROR() << "WaitForMultipleObjects";
  }
}

void EndWithoutDump(const char* reason) {
  logging::LogErrorAfterCrash(__FILE__, __LINE__, reason);
  TerminateProcess(GetCurrentProcess(), kCrashNotReportedExitCode);
}

// The heap may be corrupt and any lock may be held, so nothing here allocates or takes a lock of
// the C runtime. A last line of log goes straight to the system.
LONG WINAPI UnhandledExceptionHandler(EXCEPTION_POINTERS* pointers) {
  if (!AwaitHandlerStart()) {
    EndWithoutDump("crash server failed to launch, self-terminating");
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (g_crashed.exchange(1) != 0) SleepEx(INFINITE, FALSE);

  Publish(pointers, g_crash_information);
  SetEvent(g_crash_request_event);

  // The handler ends the process once the dump is written.
  if (AwaitHandlerExit(kCrashDumpTimeoutMs)) {
    EndWithoutDump("crash server has exited, self-terminating");
  } else {
    EndWithoutDump("crash server did not respond, self-terminating");
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The system ends a process with a corrupt heap without asking the unhandled-exception filter.
LONG WINAPI HandleHeapCorruption(EXCEPTION_POINTERS* pointers) {
  return pointers->ExceptionRecord->ExceptionCode == kHeapCorruptionCode
             ? UnhandledExceptionHandler(pointers)
             : EXCEPTION_CONTINUE_SEARCH;
}

void HandleAbortSignal(int /*signal*/) {
  CONTEXT context;
  SnapshotThreadContext(&context);
  EXCEPTION_RECORD record = MakeExceptionRecord(kAbortCode, EXCEPTION_NONCONTINUABLE, context);
  EXCEPTION_POINTERS pointers = {&record, &context};
  UnhandledExceptionHandler(&pointers);
}

}  // namespace

namespace internal {

void SetHandlerStartState(HandlerStartState state) { g_handler_start_state = state; }

ClientAddresses PrepareForHandler() {
  [[maybe_unused]] static const bool initialized =
      InitializeDebugCriticalSection(&g_debug_critical_section);
  // A thread may hold the previous lock for good, waiting for a handler that has died.
  g_non_crash_dump_lock = new base::CriticalSectionLock;
  return {AddressOf(&g_crash_information), AddressOf(&g_non_crash_information),
          AddressOf(&g_debug_critical_section)};
}

void SetHandlerProcess(HANDLE process) { g_handler_process = process; }

void SetDumpEvents(const DumpEvents& events) {
  g_wer_record.dump_request_event = events.dump_request;
  g_wer_record.dump_completed_event = events.dump_completed;
  g_crash_request_event = events.crash_request;
}

ScopedVectoredExceptionRegistration InstallCrashPaths() {
  SetUnhandledExceptionFilter(UnhandledExceptionHandler);
  ScopedVectoredExceptionRegistration registration(
      AddVectoredExceptionHandler(/*First=*/1, HandleHeapCorruption));
  std::signal(SIGABRT, HandleAbortSignal);
  return registration;
}

}  // namespace internal

void FaultbayClient::DumpWithoutCrash(const CONTEXT& context) {
  if (!CheckConnected()) return;
  if (!AwaitHandlerStart()) {
    LOG_ERROR() << "crash server failed to launch, no dump captured";
    return;
  }

  // A new registration may replace the lock and the events while this dump is under way.
  base::CriticalSectionLock* const lock = g_non_crash_dump_lock;
  lock->Acquire();
  const HANDLE request = g_wer_record.dump_request_event;
  const HANDLE completed = g_wer_record.dump_completed_event;
  const HANDLE handler = g_handler_process;

  EXCEPTION_RECORD record = MakeExceptionRecord(kSimulatedExceptionCode, 0, context);
  const EXCEPTION_POINTERS pointers = {&record, const_cast<CONTEXT*>(&context)};
  Publish(&pointers, g_non_crash_information);

  g_wer_record.dump_in_progress = 1;
  if (!SetEvent(request)) LOG_LAST_ERROR() << "SetEvent";
  AwaitDumpCompletion(completed, handler);
  g_wer_record.dump_in_progress = 0;
  lock->Release();
}

bool FaultbayClient::RegisterWerModule(const std::wstring& path) {
  if (!CheckConnected()) return false;
  g_wer_record.information_address = AddressOf(&g_non_crash_information);
  g_wer_record.pointers = {&g_wer_record.exception, &g_wer_record.context};
  return WerRegisterRuntimeExceptionModule(path.c_str(), &g_wer_record) == S_OK;
}

}  // namespace faultbay
