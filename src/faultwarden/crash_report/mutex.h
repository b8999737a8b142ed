#pragma once

#include <windows.h>

namespace crash_reporter {

// For std::lock_guard. Unlike MinGW's std::mutex it needs neither construction nor destruction at
// run time, so a global one still works while the process exits.
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace crash_reporter
