#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "absl/time/time.h"

namespace perftools::tracing {
class TraceEventListener;
}  // namespace perftools::tracing

namespace base {

// Follows one piece of work. It starts without references, and must have none when it is destroyed.
// The non-virtual operations are thread-safe.
class Tracer {
 public:
  using Listener = perftools::tracing::TraceEventListener;

  Tracer() = default;
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;
  virtual ~Tracer();

  virtual bool IsRecording() const = 0;
  virtual void Annotate(std::string_view text) = 0;
  virtual std::string ToString() const = 0;

  void Ref() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the tracer along with its last reference.
  void Unref();

  // `listener` may be null and is not owned.
  void Start(absl::Time now, Listener* listener);
  // Detaches the listener, which only the first call returns.
  Listener* Finish(absl::Time now);

  // Nanoseconds since the Unix epoch, or zero until set.
  int64_t start_time_ns() const { return start_time_ns_; }
  int64_t end_time_ns() const { return end_time_ns_; }

 private:
  std::atomic<int32_t> ref_count_ = 0;
  std::atomic<int64_t> start_time_ns_ = 0;
  std::atomic<int64_t> end_time_ns_ = 0;
  std::atomic<Listener*> listener_ = nullptr;
};

class NoopTracer final : public Tracer {
 public:
  bool IsRecording() const override { return false; }
  void Annotate(std::string_view) override {}
  std::string ToString() const override { return ""; }
};

}  // namespace base
