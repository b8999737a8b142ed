/*
 * Supplies one shared listener that ignores events and combines to null, created on first use and
 * never destructed.
 */
#include "tessel/perftools/tracing/trace_event_listener.h"

#include "absl/base/no_destructor.h"

namespace perftools::tracing {
namespace {

class NoopTracerImpl final : public TraceEventListener {
 public:
  void OnEvent(TraceEvent, std::string_view) override {}
  TraceEventListener* Combine(TraceEventListener&) override { return nullptr; }
  // Trees share this object, so the inherited `delete this` must not run.
  void Destroy() override {}
};

}  // namespace

TraceEventListener* DefaultTraceEventListener() {
  static absl::NoDestructor<NoopTracerImpl> listener;
  return listener.get();
}

}  // namespace perftools::tracing
