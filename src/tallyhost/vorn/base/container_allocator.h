#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "vorn/base/allocatable.h"
#include "vorn/base/allocator.h"

namespace vorn::base {

// Lets a standard container draw on an Allocator, or on the default one if given none. Elements
// that are Allocatable adopt it.
template <typename T>
class ContainerAllocator {
 public:
  using value_type = T;

  explicit ContainerAllocator(const ReferentPtr<Allocator>& source)
      : source_(AllocationManager::OrDefault(source)) {}
  // There is no move constructor, since a container goes on using an allocator that it moved from.
  ContainerAllocator(const ContainerAllocator&) = default;

  T* allocate(size_t count) { return static_cast<T*>(source_->AllocateTracked(count * sizeof(T))); }
  void deallocate(T* block, size_t) { source_->DeallocateTracked(block); }

  template <typename... Args>
  void construct(T* place, Args&&... args) {
    const Allocatable::ScopedPlacement placement(source_);
    ::new (place) T(std::forward<Args>(args)...);
  }

  bool operator==(const ContainerAllocator& other) const {
    return source_.get() == other.source_.get();
  }

 private:
  const ReferentPtr<Allocator> source_;
};

}  // namespace vorn::base
