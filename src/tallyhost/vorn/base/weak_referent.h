#pragma once

#include <atomic>

#include "absl/base/thread_annotations.h"
#include "vorn/base/logging.h"
#include "vorn/base/referent.h"
#include "vorn/base/spin_lock.h"

namespace vorn::base {

// A Referent that a WeakRef can refer to.
class WeakReferent : public Referent {
 protected:
  void OnZeroRefCount() override;

 private:
  template <typename T>
  friend class WeakRef;

  // What weak references hold on to. It outlives the referent for as long as they do.
  class Proxy : public Referent {
   public:
    explicit Proxy(WeakReferent* referent) : referent_(referent) {}

    ReferentPtr<WeakReferent> Lock();
    void Clear();

   private:
    SpinLock lock_;
    WeakReferent* referent_ ABSL_GUARDED_BY(lock_);
  };

  // Creates the proxy on first need. The caller holds a strong reference.
  ReferentPtr<Proxy> GetProxy();

  std::atomic<Proxy*> proxy_ = nullptr;
  // Written only by the thread that installed `proxy_`.
  ReferentPtr<Proxy> proxy_reference_;
};

// Refers to a WeakReferent without keeping it alive.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(const ReferentPtr<T>& referent) : WeakRef(referent.get()) {}

  // A referent that no ReferentPtr owns does not survive this call.
  explicit WeakRef(T* referent) {
    if (referent == nullptr) return;
    if (referent->ref_count() == 0) {
      VORN_LOG(kError) << "Input pointer was not owned by a ReferentPtr and will be deleted";
    }
    proxy_ = ReferentPtr<WeakReferent>(referent)->GetProxy();
  }

  void Reset() { proxy_.Reset(); }

  // Returns a strong reference, or an empty one if the referent is dying or dead. Thread-safe.
  ReferentPtr<T> Lock() const {
    if (!proxy_) return nullptr;
    return ReferentPtr<T>(static_cast<T*>(proxy_->Lock().get()));
  }

 private:
  ReferentPtr<WeakReferent::Proxy> proxy_;
};

}  // namespace vorn::base
