/*
 * Implements the reference count and the start and end of a Tracer, and defines flags for tracing.
 * Start stores the listener and Finish hands it back, both through atomics, so they need no lock.
 */
#include "base/tracer.h"

#include "absl/base/internal/raw_logging.h"
#include "absl/flags/flag.h"

namespace {

constinit std::atomic<bool> add_ktrace_annotations = false;

}  // namespace

ABSL_FLAG(bool, tracer_debug_refcounts, false, "");
ABSL_FLAG(bool, rpc_add_ktrace_annotations, false, "Add remote calls to kernel traces")
    .OnUpdate([] { add_ktrace_annotations = absl::GetFlag(FLAGS_rpc_add_ktrace_annotations); });
ABSL_FLAG(bool, rpc_add_ktrace_clear_once, true, "Clear all new hash/name bits.");
ABSL_FLAG(bool, rpc_add_ktrace_set_once, false, "Set all new hash/name bits.");

namespace base {

Tracer::~Tracer() {
  // A tracer that never had a reference, such as one on the stack, passes too.
  ABSL_RAW_CHECK(0 == ref_count_.load(std::memory_order_relaxed),
                 "Deleting a Tracer with a non-zero refcount");
}

void Tracer::Unref() {
  // fetch_sub returns the count before the decrement, so 1 means that this was the last reference.
  // The acquire and release order makes what other threads did to the tracer before their Unref
  // visible to the destructor.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void Tracer::Start(absl::Time now, Listener* listener) {
  start_time_ns_ = absl::ToUnixNanos(now);
  listener_ = listener;
}

Tracer::Listener* Tracer::Finish(absl::Time now) {
  end_time_ns_ = absl::ToUnixNanos(now);
  // The exchange gives the listener to just one of several concurrent callers. The end time,
  // however, is overwritten by each call.
  return listener_.exchange(nullptr);
}

}  // namespace base
