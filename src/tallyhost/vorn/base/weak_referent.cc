#include "vorn/base/weak_referent.h"

namespace vorn::base {

ReferentPtr<WeakReferent> WeakReferent::Proxy::Lock() {
  lock_.Lock();
  auto strong = referent_ == nullptr ? nullptr : ReferentPtr<WeakReferent>::UnlessDying(referent_);
  lock_.Unlock();
  return strong;
}

void WeakReferent::Proxy::Clear() {
  lock_.Lock();
  referent_ = nullptr;
  lock_.Unlock();
}

void WeakReferent::OnZeroRefCount() {
  if (Proxy* proxy = proxy_.exchange(nullptr)) proxy->Clear();
  Referent::OnZeroRefCount();
}

ReferentPtr<WeakReferent::Proxy> WeakReferent::GetProxy() {
  Proxy* existing = proxy_.load(std::memory_order_acquire);
  if (existing != nullptr) return ReferentPtr(existing);
  ReferentPtr created = MakeReferent<Proxy>(allocator(), this);
  if (!proxy_.compare_exchange_strong(existing, created.get())) return ReferentPtr(existing);
  proxy_reference_ = created;
  return created;
}

}  // namespace vorn::base
