#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "absl/time/time.h"
#include "dist_proc/aggregation/public/wrapping.h"
#include "metricsrecorder/borrowed_details.h"

namespace lumen::games::metricsrecorder {

// The details of something queued, or null for none. A details message is large even when it is
// empty, so it lives apart and is shared by all that refer to it.
template <typename D>
using SharedDetails = std::shared_ptr<const D>;

// Copies a caller's details for keeping. Null stays null.
template <typename D>
SharedDetails<D> CopyDetails(const D* details) {
  return details == nullptr ? nullptr : std::make_shared<const D>(*details);
}

template <typename D>
SharedDetails<D> CopyDetails(const BorrowedDetails<D>& details) {
  if (!details || details.message() != nullptr) return CopyDetails(details.message());
  auto copy = std::make_shared<D>();
  // The lender vouches for the bytes.
  copy->ParsePartialFromArray(details.serialized().data(),
                              static_cast<int>(details.serialized().size()));
  return copy;
}

// Something that happened at one moment.
template <typename D>
struct InstantEvent {
  int64_t event_code = 0;
  int64_t sequence_number = 0;
  absl::Time wall_time = absl::UnixEpoch();
  std::optional<absl::Duration> time_since_session_start = std::nullopt;
  std::optional<int64_t> descriptor = std::nullopt;
  std::optional<int64_t> metric = std::nullopt;
  SharedDetails<D> details = nullptr;
};

// Something that spans time: a duration from its start to its end, or a counter from its first
// increment to its latest. Steady times are in nanoseconds.
template <typename D>
struct ElapsedEvent {
  // Adds a later increment to a counter. The count wraps around.
  void Fold(int64_t step, int64_t sequence_number, int64_t steady_time) {
    count = dist_proc::aggregation::WrappingAdd(count, step);
    last_sequence_number = sequence_number;
    last_steady_time = steady_time;
  }

  int64_t event_code = 0;
  int64_t first_sequence_number = 0;
  int64_t last_sequence_number = 0;
  int64_t count = 0;
  // Both are taken at the start of the span.
  absl::Time wall_time = absl::UnixEpoch();
  std::optional<absl::Duration> time_since_session_start = std::nullopt;
  int64_t first_steady_time = 0;
  int64_t last_steady_time = 0;
  std::optional<int64_t> descriptor = std::nullopt;
  SharedDetails<D> details = nullptr;
};

// Has a count of 1 and no descriptor.
template <typename D>
using DurationEvent = ElapsedEvent<D>;

// The counter of an event code. Has no descriptor.
template <typename D>
using HighFrequencyEvent = ElapsedEvent<D>;

// The counter of an event code, a descriptor and details.
template <typename D>
using HighFrequencyDescriptorEvent = ElapsedEvent<D>;

}  // namespace lumen::games::metricsrecorder
