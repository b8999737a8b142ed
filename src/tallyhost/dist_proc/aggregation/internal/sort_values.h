#pragma once

#include <cstdint>

#include "absl/types/span.h"

namespace dist_proc::aggregation::internal {

// Sorts in ascending order. Sorting is most of what a sketch's additions cost, and this is several
// times as fast as std::sort for values that lie close together, as measurements do.
void SortValues(absl::Span<int64_t> values);

}  // namespace dist_proc::aggregation::internal
