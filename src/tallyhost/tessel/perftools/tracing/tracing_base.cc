/*
 * Picks a trace id while the process loads and mirrors a flag in an atomic, which other threads
 * can read while the flag changes.
 */
#include "tessel/perftools/tracing/tracing_base.h"

#include <atomic>

#include "absl/flags/flag.h"
#include "absl/hash/hash.h"

namespace {

constinit std::atomic<bool> use_regions = false;

const uint64_t process_trace_id = [] {
  const char on_the_stack = 0;
  // Setting the lowest bit keeps the id from being zero.
  return absl::HashOf(&use_regions, static_cast<const void*>(&on_the_stack)) | 1;
}();

}  // namespace

ABSL_FLAG(bool, corvane_pe_use_regions, false, "Use BEGIN_REGION/END_REGION events").OnUpdate([] {
  use_regions = absl::GetFlag(FLAGS_corvane_pe_use_regions);
});

namespace perftools::tracing {

uint64_t ProcessTraceId() { return process_trace_id; }

bool UseRegionEvents() { return use_regions; }

}  // namespace perftools::tracing
