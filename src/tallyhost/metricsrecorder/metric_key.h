#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/hash/hash.h"
#include "metricsrecorder/borrowed_details.h"
#include "metricsrecorder/events.h"
#include "qtl/message_hash.h"

namespace lumen::games::metricsrecorder {

// A key that only borrows its details, so that finding an entry copies nothing. Details are equal
// when they serialize to the same bytes. Empty details differ from none.
template <typename D>
struct MetricKeyView {
  int64_t event_code;
  int64_t descriptor;
  BorrowedDetails<D> details;
};

// What repeated recordings must have in common to fold into one entry.
template <typename D>
struct MetricKey {
  static MetricKey CopyOf(const MetricKeyView<D>& view) {
    return {view.event_code, view.descriptor, CopyDetails(view.details)};
  }

  MetricKey(int64_t event_code, int64_t descriptor, SharedDetails<D> details)
      : event_code(event_code),
        descriptor(descriptor),
        details(std::move(details)),
        serialized(this->details == nullptr ? "" : qtl::Serialize(*this->details)) {}

  // Lookups compare the serialized details, which costs a recording that folds into the entry far
  // less than serializing the message every time.
  operator MetricKeyView<D>() const {
    if (details == nullptr) return {event_code, descriptor, nullptr};
    return {event_code, descriptor, BorrowedDetails<D>::Serialized(serialized)};
  }

  int64_t event_code;
  int64_t descriptor;
  SharedDetails<D> details;
  // The deterministic serialization of `details`.
  std::string serialized;
};

template <typename D>
struct MetricKeyHash {
  using is_transparent = void;

  size_t operator()(const MetricKeyView<D>& key) const {
    if (!key.details) return absl::HashOf(key.event_code, key.descriptor);
    const D* message = key.details.message();
    const uint64_t details = message != nullptr ? qtl::MessageHash()(*message)
                                                : qtl::MessageHash()(key.details.serialized());
    return absl::HashOf(key.event_code, key.descriptor, details);
  }
};

template <typename D>
struct MetricKeyEquals {
  using is_transparent = void;

  bool operator()(const MetricKeyView<D>& a, const MetricKeyView<D>& b) const {
    if (a.event_code != b.event_code || a.descriptor != b.descriptor) return false;
    if (!a.details || !b.details) return !a.details && !b.details;
    const D* message_a = a.details.message();
    const D* message_b = b.details.message();
    if (message_a != nullptr && message_b != nullptr) {
      return qtl::MessageEquals()(*message_a, *message_b);
    }
    if (message_a != nullptr) return qtl::MessageEquals()(*message_a, b.details.serialized());
    if (message_b != nullptr) return qtl::MessageEquals()(*message_b, a.details.serialized());
    return a.details.serialized() == b.details.serialized();
  }
};

// A map that can be searched with a key or a view.
template <typename D, typename Value>
using MetricMap = absl::flat_hash_map<MetricKey<D>, Value, MetricKeyHash<D>, MetricKeyEquals<D>>;

}  // namespace lumen::games::metricsrecorder
