#pragma once

#include <cstdint>
#include <memory>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "lumenlog/cplusplus/store/log_event_set.h"
#include "wireless/torvik/lumen/lumenlog/cplusplus/proto/log_context.pb.h"

namespace lumenlog {

using ::wireless_torvik_lumen_lumenlog::cplusplus::proto::LogContext;

struct LogStoreConfig {
  LogContext log_context;
  // The most events that one upload takes. 0 acts as 1.
  uint32_t max_batch_size = 0;
};

// Holds the events of one log context until they have been uploaded. Thread-safe.
class LogStore {
 public:
  virtual ~LogStore() = default;

  virtual absl::Status AddLogEvent(std::unique_ptr<LogEvent> event) = 0;

  // The oldest events, or null if there are none. They are not reserved, so the batches of two
  // callers may overlap.
  virtual absl::StatusOr<std::unique_ptr<LogEventSet>> GetNextBatch() = 0;

  virtual LogContext GetLogContext() = 0;

  // Forgets whichever events of `batch` are still there. The batch must be one of this store's.
  virtual void RemoveBatch(std::unique_ptr<LogEventSet> batch) = 0;
};

}  // namespace lumenlog
