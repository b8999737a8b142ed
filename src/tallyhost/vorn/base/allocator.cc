#include "vorn/base/allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "vorn/base/static_deleter.h"

namespace vorn::base {

ReferentPtr<Allocator> Allocator::GetAllocatorForLifetime(AllocationLifetime lifetime) const {
  return AllocationManager::GetInstance().GetDefaultAllocatorForLifetime(lifetime);
}

void* Allocator::AllocateTracked(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  if (tracker_) tracker_->OnAllocate(block, size);
  return block;
}

void Allocator::DeallocateTracked(void* block) {
  if (tracker_) tracker_->OnDeallocate(block);
  Deallocate(block);
}

void* AllocationManager::MallocAllocator::Allocate(size_t size) { return std::malloc(size); }

void AllocationManager::MallocAllocator::Deallocate(void* block) { std::free(block); }

AllocationManager& AllocationManager::GetInstance() {
  static constinit std::atomic<AllocationManager*> instance = nullptr;
  return GetSingleton<AllocationManager>(instance, "AllocationManager*");
}

ReferentPtr<Allocator> AllocationManager::OrDefault(const ReferentPtr<Allocator>& allocator) {
  if (allocator) return allocator;
  const AllocationManager& manager = GetInstance();
  return manager.GetDefaultAllocatorForLifetime(manager.default_lifetime());
}

AllocationManager::AllocationManager() : default_allocator_(new MallocAllocator) {
  allocator_of_lifetime_.fill(default_allocator_);
}

ReferentPtr<Allocator> AllocationManager::GetDefaultAllocatorForLifetime(
    AllocationLifetime lifetime) const {
  return allocator_of_lifetime_[static_cast<size_t>(lifetime)];
}

}  // namespace vorn::base
