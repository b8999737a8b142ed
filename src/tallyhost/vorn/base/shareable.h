#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vorn::base {

// The base of objects that count their references. The count starts at 0 and belongs to
// ReferentPtr.
class Shareable {
 public:
  Shareable(const Shareable&) = delete;
  Shareable& operator=(const Shareable&) = delete;
  virtual ~Shareable() = default;

  int32_t ref_count() const { return ref_count_.load(std::memory_order_acquire); }

 protected:
  Shareable() = default;

  // Runs on the thread that drops the last reference.
  virtual void OnZeroRefCount();

 private:
  template <typename T>
  friend class ReferentPtr;

  void AddRef() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  bool AddRefUnlessZero();
  void DropRef();

  std::atomic<int32_t> ref_count_ = 0;
};

// A strong reference to a Shareable. T may be incomplete, or a base of the object that is not
// itself Shareable. Different references to one object may be used from different threads.
template <typename T>
class ReferentPtr {
 public:
  ReferentPtr() = default;
  ReferentPtr(std::nullptr_t) {}
  explicit ReferentPtr(T* object) : ReferentPtr(object, object) {}

  ReferentPtr(const ReferentPtr& other) : ReferentPtr(other.object_, other.shareable_) {}
  template <typename U>
    requires std::convertible_to<U*, T*>
  ReferentPtr(const ReferentPtr<U>& other) : ReferentPtr(other.object_, other.shareable_) {}
  ReferentPtr(ReferentPtr&& other) noexcept { Swap(other); }

  ReferentPtr& operator=(ReferentPtr other) noexcept {
    Swap(other);
    return *this;
  }

  ~ReferentPtr() {
    if (shareable_ != nullptr) shareable_->DropRef();
  }

  // Refers to `object`, or to nothing if its last reference is gone. The caller must keep the
  // object from being deleted during the call.
  static ReferentPtr UnlessDying(T* object) {
    ReferentPtr result;
    if (object->AddRefUnlessZero()) {
      result.object_ = object;
      result.shareable_ = object;
    }
    return result;
  }

  void Reset() { *this = nullptr; }

  // Becomes empty without giving its reference back, so that the object is never deleted.
  void Leak() {
    object_ = nullptr;
    shareable_ = nullptr;
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  template <typename U>
  friend class ReferentPtr;

  ReferentPtr(T* object, Shareable* shareable) : object_(object), shareable_(shareable) {
    if (shareable_ != nullptr) shareable_->AddRef();
  }

  void Swap(ReferentPtr& other) {
    std::swap(object_, other.object_);
    std::swap(shareable_, other.shareable_);
  }

  T* object_ = nullptr;
  Shareable* shareable_ = nullptr;
};

}  // namespace vorn::base
