#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tessel/perftools/tracing/trace_event_listener.h"

namespace perftools::tracing {

// Passes every event to two listeners, which it owns. The first hears it first, except that events
// which end something go the other way round, so that the two nest.
class Mux final : public TraceEventListener {
 public:
  static constexpr int kMaxDepth = 25;
  static constexpr size_t kMaxListeners = 1 << 20;

  // A tree that would be deeper than kMaxDepth is rebuilt balanced, and then keeps only its last
  // kMaxListeners leaves.
  Mux(TraceEventListener* first, TraceEventListener* second);

  void OnEvent(TraceEvent event, std::string_view label) override;
  TraceEventListener* Combine(TraceEventListener& other) override;
  void Destroy() override;
  TraceEventListener* Remove(const TraceEventListener* listener) override;
  bool Contains(const TraceEventListener* listener) const override;
  int Depth() const override;
  void MoveLeavesTo(std::vector<TraceEventListener*>& leaves) override;

 private:
  struct Child {
    explicit Child(TraceEventListener* root) : listener(root), depth(root->Depth()) {}

    TraceEventListener* listener;
    int depth;
  };

  ~Mux() override = default;

  void Rebalance();
  TraceEventListener* CollapseInto(const Child& survivor);

  Child first_;
  Child second_;
};

// Returns a balanced tree that owns the leaves from `from` up to, but without, `to`. There is at
// least one.
TraceEventListener* BuildBalancedMux(const std::vector<TraceEventListener*>& leaves, size_t from,
                                     size_t to);

}  // namespace perftools::tracing
