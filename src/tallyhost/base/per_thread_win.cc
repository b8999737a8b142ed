/*
 * Keeps an array of pointers for each thread behind a single Windows TLS index. Slot numbers and
 * destructors are common to all threads and guarded by slots_lock, while an array is used by its
 * own thread without a lock. PerThreadValue creates the array on first use, and the TLS callback
 * runs the destructors and frees it.
 */
#include <windows.h>

#include <atomic>
#include <memory>
#include <utility>

#include "absl/base/internal/raw_logging.h"
#include "absl/base/internal/spinlock.h"
#include "absl/base/thread_annotations.h"
#include "base/per_thread.h"

namespace base {
namespace {

using ::absl::base_internal::SpinLock;
using ::absl::base_internal::SpinLockHolder;
using Destructors = std::array<PerThreadDestructor, kPerThreadSlotCount>;

constexpr int kMaxPasses = 4;

constinit std::atomic<DWORD> tls_index = TLS_OUT_OF_INDEXES;

constinit SpinLock slots_lock(absl::kConstInit, absl::base_internal::SCHEDULE_KERNEL_ONLY);
constinit Destructors slot_destructors ABSL_GUARDED_BY(slots_lock) = {};
constinit int slots_in_use ABSL_GUARDED_BY(slots_lock) = 0;

// The compiler only emulates thread_local, so a cache in front of this call would be the slower
// way.
PerThreadValues* CurrentValues() { return static_cast<PerThreadValues*>(TlsGetValue(tls_index)); }

// Works on a copy so that the lock is free while destructors run. One that allocates a slot would
// otherwise wait for itself.
Destructors CopyDestructors() {
  SpinLockHolder lock(&slots_lock);
  return slot_destructors;
}

// Returns whether any destructor ran.
bool RunPass(const Destructors& destructors, PerThreadValues& values) {
  bool ran = false;
  for (int slot = 0; slot < kPerThreadSlotCount; ++slot) {
    if (values[slot] == nullptr || destructors[slot] == nullptr) continue;
    // Empties the slot before the call, so a value that the destructor stores there survives for
    // the next pass.
    destructors[slot](std::exchange(values[slot], nullptr));
    ran = true;
  }
  return ran;
}

void NTAPI PerThreadTlsCallback(void* /*module*/, DWORD reason, void* /*reserved*/) {
  if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH) return;
  if (tls_index == TLS_OUT_OF_INDEXES) return;
  const std::unique_ptr<PerThreadValues> values(CurrentValues());
  if (values != nullptr) RunPerThreadDestructors(*values);
}

// The linker sorts the image's callbacks by section name. XLA opens the list, and the C runtime's
// own start at XLC.
[[gnu::used, gnu::section(".CRT$XLB")]] const PIMAGE_TLS_CALLBACK kTlsCallback =
    PerThreadTlsCallback;

[[maybe_unused]] const bool initialized = (InitPerThreadKey(), true);

}  // namespace

std::optional<int> AllocatePerThreadSlot(PerThreadDestructor destructor) {
  InitPerThreadKey();
  SpinLockHolder lock(&slots_lock);
  // Slots are numbered 0 to 63 and never given back, so the 65th request fails.
  if (slots_in_use == kPerThreadSlotCount) return std::nullopt;
  slot_destructors[slots_in_use] = destructor;
  return slots_in_use++;
}

void*& PerThreadValue(int slot) {
  PerThreadValues* values = CurrentValues();
  // The new array starts with null in every slot.
  if (values == nullptr) {
    values = new PerThreadValues();
    TlsSetValue(tls_index, values);
  }
  return (*values)[slot];
}

void InitPerThreadKey() {
  if (tls_index != TLS_OUT_OF_INDEXES) return;
  const DWORD key = TlsAlloc();
  ABSL_RAW_CHECK(key != TLS_OUT_OF_INDEXES, "");
  DWORD none = TLS_OUT_OF_INDEXES;
  // If two threads get here at once, the loser frees its index and both use the winner's.
  if (!tls_index.compare_exchange_strong(none, key)) TlsFree(key);
}

void RunPerThreadDestructors(PerThreadValues& values) {
  const Destructors destructors = CopyDestructors();
  // Lets destructors that call PerThreadValue reach this same array instead of creating another.
  TlsSetValue(tls_index, &values);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (!RunPass(destructors, values)) break;
  }
  TlsSetValue(tls_index, nullptr);
}

}  // namespace base
