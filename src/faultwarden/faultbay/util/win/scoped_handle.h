#pragma once

#include <windows.h>

#include <utility>

#include "mini_vitreon/base/logging.h"

namespace faultbay {

// The one owner of a handle. `Traits::Empty()` is the value that stands for none, and
// `Traits::Free()` releases any other.
template <typename Traits>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~ScopedHandle() { reset(); }

  HANDLE get() const { return handle_; }
  bool is_valid() const { return handle_ != Traits::Empty(); }

  // Handing over the handle that is already held stops the process.
  void reset(HANDLE handle = Traits::Empty()) {
    if (is_valid()) {
      CHECK(handle != handle_);
      Traits::Free(handle_);
    }
    handle_ = handle;
  }

  [[nodiscard]] HANDLE release() { return std::exchange(handle_, Traits::Empty()); }

 private:
  HANDLE handle_ = Traits::Empty();
};

namespace internal {

struct EmptyIsNull {
  static HANDLE Empty() { return nullptr; }
};
struct EmptyIsInvalid {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
};

struct FileTraits : EmptyIsInvalid {
  static void Free(HANDLE handle);
};
struct KernelTraits : EmptyIsNull {
  static void Free(HANDLE handle);
};
struct SearchTraits : EmptyIsInvalid {
  static void Free(HANDLE handle);
};
struct LocalAllocTraits : EmptyIsNull {
  static void Free(HANDLE memory);
};
struct VectoredExceptionTraits : EmptyIsNull {
  static void Free(HANDLE handle);
};

}  // namespace internal

// A release that fails stops the process, except that of local memory, which is only logged.
using ScopedFileHANDLE = ScopedHandle<internal::FileTraits>;
using ScopedKernelHANDLE = ScopedHandle<internal::KernelTraits>;
using ScopedSearchHANDLE = ScopedHandle<internal::SearchTraits>;
using ScopedLocalAlloc = ScopedHandle<internal::LocalAllocTraits>;
using ScopedVectoredExceptionRegistration = ScopedHandle<internal::VectoredExceptionTraits>;

}  // namespace faultbay
