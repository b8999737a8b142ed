#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "absl/base/thread_annotations.h"
#include "absl/container/btree_map.h"
#include "absl/synchronization/mutex.h"
#include "lumenlog/cplusplus/store/log_store.h"

namespace lumenlog {

// The name under which a context's store is registered: a decimal hash of its encoding.
std::string LogContextKey(const LogContext& context);

// A store in the process's memory, without a size limit. No operation fails.
class InMemoryLogStore : public LogStore {
 public:
  // The process's one store for the config's log context, updated to `config`. It is never
  // destroyed, so its events outlive whoever logged them.
  static absl::StatusOr<InMemoryLogStore*> GetOrCreate(const LogStoreConfig& config);

  explicit InMemoryLogStore(const LogStoreConfig& config);

  // Takes over the batch size. A config for another log context is logged and ignored.
  void UpdateConfig(const LogStoreConfig& config);

  absl::Status AddLogEvent(std::unique_ptr<LogEvent> event) override;
  absl::StatusOr<std::unique_ptr<LogEventSet>> GetNextBatch() override;
  LogContext GetLogContext() override;
  void RemoveBatch(std::unique_ptr<LogEventSet> batch) override;

 private:
  absl::Mutex mu_;
  const LogContext log_context_;
  uint32_t max_batch_size_ ABSL_GUARDED_BY(mu_);
  uint32_t next_id_ ABSL_GUARDED_BY(mu_) = 0;
  absl::btree_map<uint32_t, std::unique_ptr<LogEvent>> events_ ABSL_GUARDED_BY(mu_);
};

}  // namespace lumenlog
