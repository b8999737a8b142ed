#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "absl/status/status.h"
#include "clock/clock_interface.h"
#include "lumenlog/cplusplus/store/log_store.h"

namespace lumenlog {

// An event that is still being filled in. Of ids and codes only the low 32 bits are logged.
struct PendingLogEvent {
  int64_t event_time_ms = 0;
  std::string source_extension;
  std::vector<std::string> experiment_tokens;
  std::vector<int64_t> extra_experiment_ids;
  std::vector<int64_t> test_codes;
};

// Writes events into a log store. Thread-safe.
class TarnwellLogger {
 public:
  // The store must outlive the logger.
  explicit TarnwellLogger(LogStore* store) : store_(store) {}
  virtual ~TarnwellLogger() = default;

  // An empty event, stamped with the present time.
  virtual std::unique_ptr<PendingLogEvent> NewLogEvent();

  // Fails with INVALID_ARGUMENT for null, and otherwise as the store does.
  virtual absl::Status Log(std::unique_ptr<PendingLogEvent> event);

  // Logs a new event that holds nothing but these bytes.
  virtual absl::Status Log(const std::string& source_extension);

 private:
  LogStore* const store_;
  absl::Clock* const clock_ = absl::Clock::RealClock();
};

}  // namespace lumenlog
