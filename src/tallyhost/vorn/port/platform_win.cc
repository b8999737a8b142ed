/*
 * Forwards the platform calls to Win32, turning its various failure values into false. The cause
 * stays in the thread's last-error code until another call replaces it.
 */
#include <windows.h>

#include <cstdint>
#include <limits>

#include "vorn/port/platform.h"

// Documented and exported by ntdll.dll, but declared in no header.
extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace vorn::port {

void YieldThread() { SwitchToThread(); }

bool OtherThreadsWereEnded() { return RtlDllShutdownInProgress(); }

void RaiseBreakpoint() { DebugBreak(); }

uint32_t LastError() { return GetLastError(); }

SystemSemaphore::SystemSemaphore()
    : handle_(CreateSemaphoreW(nullptr, 0, std::numeric_limits<int32_t>::max(), nullptr)) {}

SystemSemaphore::~SystemSemaphore() {
  // The handle is null if creation failed. Release and Wait then return false.
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool SystemSemaphore::Release() { return ReleaseSemaphore(handle_, 1, nullptr); }

bool SystemSemaphore::Wait() { return WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0; }

bool AllocateTlsSlot(uint32_t* slot) {
  *slot = TlsAlloc();
  return *slot != TLS_OUT_OF_INDEXES;
}

bool FreeTlsSlot(uint32_t slot) { return TlsFree(slot); }

bool SetTlsValue(uint32_t slot, void* value) { return TlsSetValue(slot, value); }

// A successful TlsGetValue resets the last error, so the cause of an earlier failure must be read
// before this call.
void* GetTlsValue(uint32_t slot) { return TlsGetValue(slot); }

}  // namespace vorn::port
