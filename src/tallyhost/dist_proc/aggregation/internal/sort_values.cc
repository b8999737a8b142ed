#include "dist_proc/aggregation/internal/sort_values.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <numeric>
#include <utility>

#include "absl/container/fixed_array.h"

namespace dist_proc::aggregation::internal {
namespace {

constexpr size_t kMinRadixSortSize = 12;
constexpr int kMaxDigitBits = 8;

// A group of bits in a value's distance from the smallest value.
struct Digit {
  size_t Of(int64_t value) const {
    return ((static_cast<uint64_t>(value) - base) >> shift) & (radix - 1);
  }

  uint64_t base;
  int shift;
  size_t radix;
};

// Copies `from` to `to` in the order of one digit, keeping the order of equal digits.
void Distribute(absl::Span<const int64_t> from, Digit digit, absl::Span<int64_t> to) {
  size_t positions[1 << kMaxDigitBits];
  std::fill_n(positions, digit.radix, 0);
  for (const int64_t value : from) ++positions[digit.Of(value)];
  std::exclusive_scan(positions, positions + digit.radix, positions, size_t{0});
  for (const int64_t value : from) to[positions[digit.Of(value)]++] = value;
}

}  // namespace

void SortValues(absl::Span<int64_t> values) {
  if (values.size() < kMinRadixSortSize) return std::sort(values.begin(), values.end());

  int64_t min = values.front();
  int64_t max = values.front();
  for (const int64_t value : values) {
    min = std::min(min, value);
    max = std::max(max, value);
  }
  if (min == max) return;

  // A pass costs time for each possible digit too, so few values get short digits. It pays to
  // compare instead once there would be more passes than the values have halvings.
  const int size_bits = std::bit_width(values.size());
  const int value_bits = std::bit_width(static_cast<uint64_t>(max) - static_cast<uint64_t>(min));
  const int passes = (value_bits - 1) / std::min(size_bits + 1, kMaxDigitBits) + 1;
  if (passes >= size_bits) return std::sort(values.begin(), values.end());
  const int digit_bits = (value_bits - 1) / passes + 1;

  absl::FixedArray<int64_t, 256> scratch(values.size());
  absl::Span<int64_t> from = values;
  absl::Span<int64_t> to = absl::MakeSpan(scratch);
  for (int shift = 0; shift < value_bits; shift += digit_bits) {
    Distribute(from, {static_cast<uint64_t>(min), shift, size_t{1} << digit_bits}, to);
    std::swap(from, to);
  }
  if (from.data() != values.data()) std::copy(from.begin(), from.end(), values.begin());
}

}  // namespace dist_proc::aggregation::internal
