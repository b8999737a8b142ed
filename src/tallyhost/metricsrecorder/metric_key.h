#pragma once

#include <cstddef>
#include <cstdint>

#include "absl/container/flat_hash_map.h"
#include "absl/hash/hash.h"
#include "metricsrecorder/events.h"
#include "qtl/message_hash.h"

namespace lumen::games::metricsrecorder {

// A key that only borrows its details, so that finding an entry copies nothing. Details are equal
// when they serialize to the same bytes. Empty details differ from none.
template <typename D>
struct MetricKeyView {
  int64_t event_code;
  int64_t descriptor;
  const D* details;
};

// What repeated recordings must have in common to fold into one entry.
template <typename D>
struct MetricKey {
  static MetricKey CopyOf(const MetricKeyView<D>& view) {
    return {view.event_code, view.descriptor, CopyDetails(view.details)};
  }

  operator MetricKeyView<D>() const { return {event_code, descriptor, details.get()}; }

  int64_t event_code;
  int64_t descriptor;
  SharedDetails<D> details;
};

template <typename D>
struct MetricKeyHash {
  using is_transparent = void;

  size_t operator()(const MetricKeyView<D>& key) const {
    if (key.details == nullptr) return absl::HashOf(key.event_code, key.descriptor);
    return absl::HashOf(key.event_code, key.descriptor, qtl::MessageHash()(*key.details));
  }
};

template <typename D>
struct MetricKeyEquals {
  using is_transparent = void;

  bool operator()(const MetricKeyView<D>& a, const MetricKeyView<D>& b) const {
    if (a.event_code != b.event_code || a.descriptor != b.descriptor) return false;
    if (a.details == nullptr || b.details == nullptr) return a.details == b.details;
    return qtl::MessageEquals()(*a.details, *b.details);
  }
};

// A map that can be searched with a key or a view.
template <typename D, typename Value>
using MetricMap = absl::flat_hash_map<MetricKey<D>, Value, MetricKeyHash<D>, MetricKeyEquals<D>>;

}  // namespace lumen::games::metricsrecorder
