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

// Where crashes and dump requests go. Never changed once published, and never freed.
struct Connection {
  DumpEvents events;
  HANDLE handler_process;  // Null if unknown.
  // A thread may hold the lock of an earlier connection for good, waiting for a handler that has
  // died.
  mutable base::CriticalSectionLock dump_lock;
};

std::atomic<HandlerStartState> g_handler_start_state = HandlerStartState::kUnknown;
std::atomic<const Connection*> g_connection = nullptr;
std::atomic<int32_t> g_crashed = 0;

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

// Waits out a first start that is still running, and returns the handler's connection, or null
// if there is none.
const Connection* AwaitHandlerStart() {
  while (g_handler_start_state == HandlerStartState::kUnknown) Sleep(1);
  return g_handler_start_state == HandlerStartState::kStarted ? g_connection.load() : nullptr;
}

bool CheckConnected() {
  if (g_connection != nullptr) return true;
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

// Returns whether the handler's `process` ended within `milliseconds`. Without one to wait on, just
// waits.
bool AwaitHandlerExit(HANDLE process, DWORD milliseconds) {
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
  // A registration may replace the connection meanwhile, but not this one's handler.
  const Connection* const connection = AwaitHandlerStart();
  if (connection == nullptr) {
    EndWithoutDump("crash server failed to launch, self-terminating");
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (g_crashed.exchange(1) != 0) SleepEx(INFINITE, FALSE);

  Publish(pointers, g_crash_information);
  SetEvent(connection->events.crash_request);

  // The handler ends the process once the dump is written.
  if (AwaitHandlerExit(connection->handler_process, kCrashDumpTimeoutMs)) {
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

bool HasHandler() { return g_handler_start_state == HandlerStartState::kStarted; }

ClientAddresses PrepareForHandler() {
  [[maybe_unused]] static const bool initialized =
      InitializeDebugCriticalSection(&g_debug_critical_section);
  return {AddressOf(&g_crash_information), AddressOf(&g_non_crash_information),
          AddressOf(&g_debug_critical_section)};
}

void SetConnection(const DumpEvents& events, HANDLE handler_process) {
  g_connection =
      new Connection{.events = events, .handler_process = handler_process, .dump_lock = {}};
  g_wer_record.dump_request_event = events.dump_request;
  g_wer_record.dump_completed_event = events.dump_completed;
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
  // A new registration may replace the connection while this dump is under way.
  const Connection* const connection = AwaitHandlerStart();
  if (connection == nullptr) {
    LOG_ERROR() << "crash server failed to launch, no dump captured";
    return;
  }

  connection->dump_lock.Acquire();
  EXCEPTION_RECORD record = MakeExceptionRecord(kSimulatedExceptionCode, 0, context);
  const EXCEPTION_POINTERS pointers = {&record, const_cast<CONTEXT*>(&context)};
  Publish(&pointers, g_non_crash_information);

  g_wer_record.dump_in_progress = 1;
  if (!SetEvent(connection->events.dump_request)) LOG_LAST_ERROR() << "SetEvent";
  AwaitDumpCompletion(connection->events.dump_completed, connection->handler_process);
  g_wer_record.dump_in_progress = 0;
  connection->dump_lock.Release();
}

bool FaultbayClient::RegisterWerModule(const std::wstring& path) {
  if (!CheckConnected()) return false;
  g_wer_record.information_address = AddressOf(&g_non_crash_information);
  g_wer_record.pointers = {&g_wer_record.exception, &g_wer_record.context};
  return WerRegisterRuntimeExceptionModule(path.c_str(), &g_wer_record) == S_OK;
}

}  // namespace faultbay
