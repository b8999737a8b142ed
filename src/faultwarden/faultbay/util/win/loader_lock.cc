#include "faultbay/util/win/loader_lock.h"

#include <windows.h>

#include <cstddef>

namespace faultbay {
namespace {

// The start of the process environment block, whose public declaration hides the lock.
struct ProcessEnvironment {
  std::byte other_fields[0x110];
  const CRITICAL_SECTION* loader_lock;
};

const ProcessEnvironment* CurrentProcessEnvironment() {
  const ProcessEnvironment* environment;
  // The thread environment block, which GS addresses, points to it.
  asm("movq %%gs:0x60, %0" : "=r"(environment));
  return environment;
}

}  // namespace

bool IsThreadInLoaderLock() {
  // Despite its type, the field holds a thread id.
  const HANDLE owner = CurrentProcessEnvironment()->loader_lock->OwningThread;
  return HandleToULong(owner) == GetCurrentThreadId();
}

}  // namespace faultbay
