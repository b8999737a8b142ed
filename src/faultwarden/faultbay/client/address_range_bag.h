#pragma once

#include <cstddef>
#include <cstdint>

namespace faultbay {

// A stretch of a process's address space.
struct CheckedRange {
  bool operator==(const CheckedRange&) const = default;

  uint64_t base = 0;
  uint64_t size = 0;
};

// The memory ranges that the handler copies into a dump, in one flat block. An entry is free when
// it is all zero. Thread-compatible.
struct TSimpleAddressRangeBag {
  static constexpr size_t kEntryCount = 64;

  // Takes the first free entry, also for a range that is already there. Logs and returns false
  // when the bag is full.
  bool Insert(CheckedRange range);

  // Frees the first entry equal to `range`. Logs and returns false when there is none.
  bool Remove(CheckedRange range);

  CheckedRange entries[kEntryCount];
};

static_assert(sizeof(TSimpleAddressRangeBag) == 1024);
static_assert(offsetof(CheckedRange, size) == 8);

}  // namespace faultbay
