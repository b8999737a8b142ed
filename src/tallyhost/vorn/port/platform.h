#pragma once

#include <cstdint>

// The system calls under the vorn library. platform_win.cc has the real ones; platform_posix.cc
// lets the rest of the library run natively under the sanitizers.
namespace vorn::port {

// Offers the rest of this thread's time slice to another ready thread.
void YieldThread();

// Whether the system has ended every other thread, wherever it stood, because the process is
// terminating. A DLL's exit handlers and static destructors run in that state. They must wait for
// no thread, and can trust no lock or data that a thread may have been using.
bool OtherThreadsWereEnded();

// Raises a breakpoint exception, which ends the process unless a debugger takes it.
void RaiseBreakpoint();

// The code of this thread's last failed system call.
uint32_t LastError();

// A semaphore of the system, with a count of 0 at first.
class SystemSemaphore {
 public:
  SystemSemaphore();
  SystemSemaphore(const SystemSemaphore&) = delete;
  SystemSemaphore& operator=(const SystemSemaphore&) = delete;
  ~SystemSemaphore();

  bool Release();
  bool Wait();

 private:
  void* handle_;
};

// The system's thread-local storage. A call that returns false leaves its cause in LastError.
bool AllocateTlsSlot(uint32_t* slot);
bool FreeTlsSlot(uint32_t slot);
bool SetTlsValue(uint32_t slot, void* value);
void* GetTlsValue(uint32_t slot);

}  // namespace vorn::port
