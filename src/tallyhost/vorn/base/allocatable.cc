#include "vorn/base/allocatable.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "vorn/base/static_deleter.h"
#include "vorn/base/thread_local_object.h"

namespace vorn::base {
namespace {

struct Block {
  bool Contains(const void* address) const {
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(start) < size;
  }

  void* start;
  size_t size;
  ReferentPtr<Allocator> allocator;
};

std::optional<Block> TakeBlockAround(const void* address, std::vector<Block>& blocks) {
  const auto found =
      std::ranges::find_if(blocks, [&](const Block& block) { return block.Contains(address); });
  if (found == blocks.end()) return std::nullopt;
  Block block = std::move(*found);
  blocks.erase(found);
  return block;
}

}  // namespace

// Carries a block's allocator from `new` to the constructor, and from the destructor to `delete`.
// Several blocks can be under way, since making or destroying one object may involve others.
struct Allocatable::Helper {
  static Helper* OfThisThread() {
    using Helpers = ThreadLocalObject<Helper>;
    static constinit std::atomic<Helpers*> instance = nullptr;
    return GetSingleton<Helpers>(instance, "ThreadLocalObject<Helper>*").Get();
  }

  std::vector<Block> allocations;
  std::vector<Block> deallocations;
  ReferentPtr<Allocator> placement_allocator;
};

Allocatable::ScopedPlacement::ScopedPlacement(const ReferentPtr<Allocator>& allocator) {
  if (Helper* helper = Helper::OfThisThread()) helper->placement_allocator = allocator;
}

Allocatable::ScopedPlacement::~ScopedPlacement() {
  if (Helper* helper = Helper::OfThisThread()) helper->placement_allocator.Reset();
}

void* Allocatable::operator new(size_t size) {
  return operator new(size, ReferentPtr<Allocator>());
}

void* Allocatable::operator new(size_t size, const ReferentPtr<Allocator>& allocator) {
  Helper* helper = Helper::OfThisThread();
  if (helper == nullptr) return AllocationManager::MallocAllocator().AllocateTracked(size);
  ReferentPtr<Allocator> source = AllocationManager::OrDefault(allocator);
  void* start = source->AllocateTracked(size);
  helper->allocations.push_back({start, size, std::move(source)});
  return start;
}

void Allocatable::operator delete(void* start) {
  std::optional<Block> block;
  if (Helper* helper = Helper::OfThisThread()) {
    block = TakeBlockAround(start, helper->deallocations);
    // An exception may have struck before the Allocatable was constructed.
    if (!block) block = TakeBlockAround(start, helper->allocations);
  }
  if (block) {
    block->allocator->DeallocateTracked(start);
  } else {
    std::free(start);
  }
}

void Allocatable::operator delete(void* start, const ReferentPtr<Allocator>&) {
  operator delete(start);
}

Allocatable::Allocatable() {
  Helper* helper = Helper::OfThisThread();
  if (helper == nullptr) return;
  if (std::optional<Block> block = TakeBlockAround(this, helper->allocations)) {
    allocator_ = std::move(block->allocator);
    block_ = block->start;
  } else {
    allocator_ = helper->placement_allocator;
  }
}

Allocatable::~Allocatable() {
  if (block_ == nullptr) return;
  if (Helper* helper = Helper::OfThisThread()) {
    // `delete` asks for the first byte only.
    helper->deallocations.push_back({block_, 1, std::move(allocator_)});
  }
}

}  // namespace vorn::base
