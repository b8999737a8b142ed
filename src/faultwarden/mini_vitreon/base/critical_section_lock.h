#pragma once

#include <windows.h>

namespace base {

// A lock that its owning thread may take again.
class CriticalSectionLock {
 public:
  CriticalSectionLock() { InitializeCriticalSectionAndSpinCount(&section_, kSpinCount); }
  ~CriticalSectionLock() { DeleteCriticalSection(&section_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  void Acquire() { EnterCriticalSection(&section_); }
  void Release() { LeaveCriticalSection(&section_); }

 private:
  static constexpr DWORD kSpinCount = 2000;

  CRITICAL_SECTION section_;
};

}  // namespace base
