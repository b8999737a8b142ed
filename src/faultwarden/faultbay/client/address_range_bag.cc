/*
 * Keeps ranges in a fixed array by overwriting entries in place: Insert replaces a free entry with
 * the range, and Remove does the reverse.
 */
#include "faultbay/client/address_range_bag.h"

#include <algorithm>
#include <span>

#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

constexpr CheckedRange kFreeEntry;

bool ReplaceFirst(std::span<CheckedRange> entries, CheckedRange from, CheckedRange to) {
  const auto entry = std::ranges::find(entries, from);
  if (entry == entries.end()) return false;
  *entry = to;
  return true;
}

}  // namespace

bool TSimpleAddressRangeBag::Insert(CheckedRange range) {
  // Inserting {0, 0} succeeds but takes no room, because it overwrites a free entry with the same
  // value.
  if (ReplaceFirst(entries, kFreeEntry, range)) return true;
  LOG_ERROR() << "no space available to insert range";
  return false;
}

bool TSimpleAddressRangeBag::Remove(CheckedRange range) {
  if (ReplaceFirst(entries, range, kFreeEntry)) return true;
  LOG_ERROR() << "did not find range to remove";
  return false;
}

}  // namespace faultbay
