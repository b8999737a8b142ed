#pragma once

#include <string_view>
#include <vector>

namespace perftools::tracing {

enum class TraceEvent {
  kTaskBegin = 1,
  kTaskEnd,
  kRegionBegin,
  kRegionEnd,
  kSchedule,
  kCancel,
  kWaitBegin,
  kWaitEnd,
  kWake,
  kMark,
  kSend,
  kReceive,
  kCallBegin,
  kCallEnd,
  kRead,
  kWrite,
  kCount,
  kLockAcquire,
  kLockRelease,
  kError,
};

// Receives trace events. Listeners join into trees (see Mux), of which the defaults here describe a
// leaf. Whoever owns a listener ends it with Destroy. A tree is not thread-safe.
class TraceEventListener {
 public:
  virtual void OnEvent(TraceEvent event, std::string_view label) = 0;

  // Returns a new listener, owned by the caller, for work that this one shares with `other`, or
  // null if it takes no interest in that. Both stay as they are.
  virtual TraceEventListener* Combine(TraceEventListener& other) = 0;

  virtual void Destroy() { delete this; }

  // Takes `listener` out of this tree and hands it to the caller. Returns what is left, which takes
  // the place of this object and may be null.
  [[nodiscard]] virtual TraceEventListener* Remove(const TraceEventListener* listener) {
    return listener == this ? nullptr : this;
  }

  virtual bool Contains(const TraceEventListener* listener) const { return listener == this; }
  virtual int Depth() const { return 0; }

  // Takes this tree apart and appends its leaves, in order, for the caller to own.
  virtual void MoveLeavesTo(std::vector<TraceEventListener*>& leaves) { leaves.push_back(this); }

 protected:
  virtual ~TraceEventListener() = default;
};

// The process's listener that ignores every event. It survives Destroy.
TraceEventListener* DefaultTraceEventListener();

}  // namespace perftools::tracing
