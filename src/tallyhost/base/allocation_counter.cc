#include "base/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constinit std::atomic<size_t> allocations = 0;

}  // namespace

void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace base {

size_t CountAllocations(absl::FunctionRef<void()> work) {
  const size_t before = allocations;
  work();
  return allocations - before;
}

}  // namespace base
