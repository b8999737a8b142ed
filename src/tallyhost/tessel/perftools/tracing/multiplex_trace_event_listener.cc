/*
 * Fans trace events out over a binary tree whose inner nodes are Mux objects and whose leaves do
 * the listening. Calls enter at the root and recurse through both children. Since Remove may
 * replace a node and the constructor may take its arguments apart, callers continue with the
 * returned or newly built root. Leaf order is kept throughout, as it decides who hears an event
 * first and who is dropped first.
 */
#include "tessel/perftools/tracing/multiplex_trace_event_listener.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "absl/log/log.h"
#include "base/examine_stack.h"

namespace perftools::tracing {
namespace {

bool EndsSomething(TraceEvent event) {
  using enum TraceEvent;
  return event == kTaskEnd || event == kRegionEnd || event == kWaitEnd || event == kCallEnd ||
         event == kLockRelease;
}

}  // namespace

Mux::Mux(TraceEventListener* first, TraceEventListener* second) : first_(first), second_(second) {
  // The children's depths are already stored here. If this rebuilds the tree, any Mux passed in is
  // deleted, so the caller must not use those pointers again.
  if (Depth() > kMaxDepth) Rebalance();
}

void Mux::OnEvent(TraceEvent event, std::string_view label) {
  const bool reversed = EndsSomething(event);
  (reversed ? second_ : first_).listener->OnEvent(event, label);
  (reversed ? first_ : second_).listener->OnEvent(event, label);
}

TraceEventListener* Mux::Combine(TraceEventListener& other) {
  TraceEventListener* first = first_.listener->Combine(other);
  TraceEventListener* second = second_.listener->Combine(other);
  // A new node is made only when both sides yield something, so the result can be a single leaf or
  // null.
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  return new Mux(first, second);
}

void Mux::Destroy() {
  second_.listener->Destroy();
  first_.listener->Destroy();
  delete this;
}

TraceEventListener* Mux::Remove(const TraceEventListener* listener) {
  // The caller asked for this whole subtree and now owns it, so nothing is deleted.
  if (listener == this) return nullptr;
  for (const auto& [child, sibling] :
       {std::pair(&second_, &first_), std::pair(&first_, &second_)}) {
    TraceEventListener* const before = child->listener;
    TraceEventListener* const after = before->Remove(listener);
    // Null means that the child itself was the one to remove. This node then has a single child
    // left and gives way to it.
    if (after == nullptr) return CollapseInto(*sibling);
    // A child that kept its root may still have lost depth further down.
    *child = Child(after);
    if (after != before) break;
  }
  return this;
}

bool Mux::Contains(const TraceEventListener* listener) const {
  return listener == this || first_.listener->Contains(listener) ||
         second_.listener->Contains(listener);
}

// Uses the depths stored with the children, so removal has to start at the root: calling Remove on
// an inner node would leave the depths above it out of date.
int Mux::Depth() const { return std::max(first_.depth, second_.depth) + 1; }

void Mux::MoveLeavesTo(std::vector<TraceEventListener*>& leaves) {
  first_.listener->MoveLeavesTo(leaves);
  second_.listener->MoveLeavesTo(leaves);
  delete this;
}

void Mux::Rebalance() {
  LOG_EVERY_N_SEC(WARNING, 10) << "Depth exceeding maximum depth of " << kMaxDepth << "."
                               << " Auto rebalancing multiplexer @"
                               << base::CurrentStackTraceString();
  // Collecting the leaves deletes the old inner nodes below this one, but not this one, which gets
  // new children.
  std::vector<TraceEventListener*> leaves;
  first_.listener->MoveLeavesTo(leaves);
  second_.listener->MoveLeavesTo(leaves);

  size_t from = 0;
  if (leaves.size() > kMaxListeners) {
    LOG_EVERY_N_SEC(ERROR, 10) << "Maximum number of listeners " << leaves.size()
                               << " exceeds maximum of " << kMaxListeners << " @"
                               << base::CurrentStackTraceString();
    while (leaves.size() - from > kMaxListeners) leaves[from++]->Destroy();
  }
  // A depth above 25 takes at least 27 leaves, so neither half is empty.
  const size_t middle = std::midpoint(from, leaves.size());
  first_ = Child(BuildBalancedMux(leaves, from, middle));
  second_ = Child(BuildBalancedMux(leaves, middle, leaves.size()));
}

TraceEventListener* Mux::CollapseInto(const Child& survivor) {
  // `survivor` is a member of this object, so the pointer is copied out before the delete.
  TraceEventListener* const listener = survivor.listener;
  delete this;
  return listener;
}

TraceEventListener* BuildBalancedMux(const std::vector<TraceEventListener*>& leaves, size_t from,
                                     size_t to) {
  // A single leaf needs no Mux around it. Three leaves split into one and two, as midpoint rounds
  // towards `from`.
  if (to - from == 1) return leaves[from];
  const size_t middle = std::midpoint(from, to);
  return new Mux(BuildBalancedMux(leaves, from, middle), BuildBalancedMux(leaves, middle, to));
}

}  // namespace perftools::tracing
