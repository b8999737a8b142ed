#pragma once

#include <cstdint>

namespace perftools::tracing {

// Tells this process's traces from those of others. It is zero until the library has loaded, and
// from then on has its lowest bit set.
uint64_t ProcessTraceId();

// The value of the flag corvane_pe_use_regions.
bool UseRegionEvents();

}  // namespace perftools::tracing
