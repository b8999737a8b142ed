#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "vorn/base/shareable.h"

namespace vorn::base {

// How long an object is expected to live.
enum class AllocationLifetime : int32_t { kShortTerm = 0, kMediumTerm = 1, kLongTerm = 2 };

// Hears of every block that its allocator hands out or takes back, on the thread that does so.
class AllocationTracker {
 public:
  virtual ~AllocationTracker() = default;
  virtual void OnAllocate(void* block, size_t size) = 0;
  virtual void OnDeallocate(void* block) = 0;
};

// A thread-safe source of memory.
class Allocator : public Shareable {
 public:
  // The allocation manager's allocator for `lifetime`.
  virtual ReferentPtr<Allocator> GetAllocatorForLifetime(AllocationLifetime lifetime) const;

  // Returns a block aligned for any type, or null.
  virtual void* Allocate(size_t size) = 0;
  virtual void Deallocate(void* block) = 0;

  // The same, with word to the tracker if there is one. Throws std::bad_alloc in place of null.
  void* AllocateTracked(size_t size);
  void DeallocateTracked(void* block);

 protected:
  explicit Allocator(std::shared_ptr<AllocationTracker> tracker = nullptr)
      : tracker_(std::move(tracker)) {}

 private:
  const std::shared_ptr<AllocationTracker> tracker_;
};

// The process's allocators, which are all one MallocAllocator. Thread-safe.
class AllocationManager {
 public:
  class MallocAllocator : public Allocator {
   public:
    void* Allocate(size_t size) override;
    void Deallocate(void* block) override;
  };

  static AllocationManager& GetInstance();

  // Returns `allocator`, or that of the default lifetime if it is empty.
  static ReferentPtr<Allocator> OrDefault(const ReferentPtr<Allocator>& allocator);

  AllocationManager();

  AllocationLifetime default_lifetime() const { return default_lifetime_; }
  ReferentPtr<Allocator> GetDefaultAllocatorForLifetime(AllocationLifetime lifetime) const;

 private:
  const AllocationLifetime default_lifetime_ = AllocationLifetime::kMediumTerm;
  const ReferentPtr<Allocator> default_allocator_;
  std::array<ReferentPtr<Allocator>, 3> allocator_of_lifetime_;
};

}  // namespace vorn::base
