#include "vorn/base/shareable.h"

namespace vorn::base {

void Shareable::OnZeroRefCount() { delete this; }

bool Shareable::AddRefUnlessZero() {
  int32_t count = ref_count_.load(std::memory_order_relaxed);
  while (count != 0) {
    if (ref_count_.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

void Shareable::DropRef() {
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) OnZeroRefCount();
}

}  // namespace vorn::base
