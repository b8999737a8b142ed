#pragma once

#include <cstddef>

#include "vorn/base/allocator.h"
#include "vorn/base/shareable.h"

namespace vorn::base {

// The base of objects that remember their allocator: `new (allocator) T` takes the memory from it,
// and a plain `delete` gives it back. An empty or absent allocator stands for the default one.
//
// A thread without thread-local storage cannot pass the allocator from `new` to the constructor.
// Its objects live in memory from malloc and know no allocator.
class Allocatable {
 public:
  // While one exists, objects that its thread constructs without `new` adopt `allocator`.
  class ScopedPlacement {
   public:
    explicit ScopedPlacement(const ReferentPtr<Allocator>& allocator);
    ScopedPlacement(const ScopedPlacement&) = delete;
    ScopedPlacement& operator=(const ScopedPlacement&) = delete;
    ~ScopedPlacement();
  };

  static void* operator new(size_t size);
  static void* operator new(size_t size, const ReferentPtr<Allocator>& allocator);
  static void operator delete(void* block);
  // Runs when a constructor throws.
  static void operator delete(void* block, const ReferentPtr<Allocator>& allocator);

  Allocatable(const Allocatable&) = delete;
  Allocatable& operator=(const Allocatable&) = delete;

  // Empty for an object that was not made through an allocator.
  const ReferentPtr<Allocator>& allocator() const { return allocator_; }

 protected:
  Allocatable();
  ~Allocatable();

 private:
  struct Helper;

  ReferentPtr<Allocator> allocator_;
  void* block_ = nullptr;
};

}  // namespace vorn::base
