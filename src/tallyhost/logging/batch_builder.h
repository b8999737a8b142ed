#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "absl/container/flat_hash_map.h"
#include "logging/recorder_options.h"
#include "logging/recorder_types.h"

namespace sablewick::logging {

struct BatchResult {
  SablewickRecordBatch batch;
  // For each event code, how many records the limit left out.
  absl::flat_hash_map<int64_t, int64_t> dropped_counts;
};

// Turns a queue into a batch, or into nothing if it is empty. The records stand in this order, in
// which they also use up the limit of their event code: instant events, duration events, counters,
// counters with a descriptor, histograms, summaries. The last two are stamped with the present
// time. `global_state` may be null.
std::optional<BatchResult> BuildBatch(const RecorderOptions& options,
                                      std::unique_ptr<MetricsQueue> queue,
                                      const RecorderSession& session,
                                      const GlobalState* global_state);

}  // namespace sablewick::logging
