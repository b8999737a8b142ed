#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "clock/clock_interface.h"
#include "clock/steady_clock.h"
#include "logging/recorder_types.h"
#include "lumen/games/sablewick/logging/event_codes.pb.h"

namespace sablewick::logging {

// The limit of a batch, and the codes under which the recorder reports on itself. Without a code,
// that report is not made.
struct BatchingOptions {
  // Counted over all kinds of record together. 0 means no limit.
  int64_t max_records_per_event_code = 30;
  std::optional<int64_t> rate_limit_event_code = RECORDER_RATE_LIMIT_EXCEEDED;
  std::optional<int64_t> unfinished_duration_event_code = RECORDER_UNFINISHED_DURATION_EVENT;
  std::optional<int64_t> remaining_on_shutdown_event_code = RECORDER_EVENTS_REMAINING_ON_SHUTDOWN;
};

// What a recorder builds its batches with. The clocks are not owned.
struct RecorderOptions {
  std::unique_ptr<RecordManager> record_manager;
  BatchingOptions batching;
  absl::Clock* clock;
  brisant::SteadyClock* steady_clock;
};

}  // namespace sablewick::logging
