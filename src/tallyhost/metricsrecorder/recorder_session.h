#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "absl/time/time.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"

namespace lumen::games::metricsrecorder {

using ::wireless_torvik_lumen_sablewick::GlobalState;
using ::wireless_torvik_lumen_sablewick::SessionInvariants;

// A stretch of a recorder's life whose batches share an id and a set of invariants.
struct RecorderSession {
  std::string id;
  absl::Time start_time;
  int64_t start_steady_time = 0;  // Nanoseconds.
  // Null only once the next session has taken them over.
  std::unique_ptr<SessionInvariants> invariants;
};

}  // namespace lumen::games::metricsrecorder
