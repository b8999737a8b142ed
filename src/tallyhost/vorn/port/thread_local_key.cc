/*
 * Holds one system slot for the key's lifetime and prints the error code when a system call fails.
 * An empty slot_ marks a key that was never allocated.
 */
#include "vorn/port/thread_local_key.h"

#include <cstdio>

#include "absl/strings/str_format.h"
#include "vorn/port/platform.h"

namespace vorn::port {
namespace {

void ReportFailureTo(const char* action) {
  // Read before printing, which may itself change the error code.
  const uint32_t error = LastError();
  absl::FPrintF(stderr, "***VORN error: Unable to %s: %d\n", action, error);
  std::fflush(stderr);
}

}  // namespace

ThreadLocalKey::ThreadLocalKey() {
  if (uint32_t slot; AllocateTlsSlot(&slot)) {
    slot_ = slot;
  } else {
    ReportFailureTo("create thread-local storage key");
  }
}

ThreadLocalKey::~ThreadLocalKey() {
  if (slot_ && !FreeTlsSlot(*slot_)) ReportFailureTo("delete thread-local storage key");
}

void* ThreadLocalKey::Get() const { return slot_ ? GetTlsValue(*slot_) : nullptr; }

bool ThreadLocalKey::Set(void* value) const {
  // Silent, because the constructor has already reported the failure.
  if (!slot_) return false;
  if (SetTlsValue(*slot_, value)) return true;
  ReportFailureTo("set thread-local storage pointer");
  return false;
}

}  // namespace vorn::port
