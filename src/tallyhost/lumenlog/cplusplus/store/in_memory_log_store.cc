/*
 * Keeps events in a map ordered by rising id, so that walking it from the start gives the oldest
 * first. GetNextBatch copies events out and leaves the originals, and RemoveBatch later erases
 * them by the ids that the batch carries. A process-wide registry holds one store for each log
 * context.
 */
#include "lumenlog/cplusplus/store/in_memory_log_store.h"

#include <utility>
#include <vector>

#include "absl/base/no_destructor.h"
#include "absl/container/flat_hash_map.h"
#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "farmhash.h"
#include "lumenlog/cplusplus/store/in_memory_log_event_set.h"

namespace lumenlog {
namespace {

constexpr uint64_t kKeyMask = 0x5B;

struct Registry {
  absl::Mutex mu;
  absl::flat_hash_map<std::string, InMemoryLogStore*> stores ABSL_GUARDED_BY(mu);
};

}  // namespace

std::string LogContextKey(const LogContext& context) {
  return absl::StrCat(util::Hash64(context.SerializeAsString()) ^ kKeyMask);
}

absl::StatusOr<InMemoryLogStore*> InMemoryLogStore::GetOrCreate(const LogStoreConfig& config) {
  static absl::NoDestructor<Registry> registry;
  absl::MutexLock lock(&registry->mu);
  // A new key gets a null pointer, which the reference lets the branch below fill in place. The
  // lock is held until the return, so two threads cannot both create the store.
  InMemoryLogStore*& store = registry->stores[LogContextKey(config.log_context)];
  if (store == nullptr) {
    store = new InMemoryLogStore(config);
  } else {
    store->UpdateConfig(config);
  }
  return store;
}

InMemoryLogStore::InMemoryLogStore(const LogStoreConfig& config)
    : log_context_(config.log_context), max_batch_size_(config.max_batch_size) {}

void InMemoryLogStore::UpdateConfig(const LogStoreConfig& config) {
  // The context is const, so it can be read before the lock is taken.
  if (config.log_context.SerializeAsString() != log_context_.SerializeAsString()) {
    LOG(ERROR) << "Updating a log store config with different log context.";
    return;
  }
  absl::WriterMutexLock lock(&mu_);
  max_batch_size_ = config.max_batch_size;
}

absl::Status InMemoryLogStore::AddLogEvent(std::unique_ptr<LogEvent> event) {
  absl::WriterMutexLock lock(&mu_);
  events_.try_emplace(next_id_++, std::move(event));
  return absl::OkStatus();
}

absl::StatusOr<std::unique_ptr<LogEventSet>> InMemoryLogStore::GetNextBatch() {
  absl::ReaderMutexLock lock(&mu_);
  if (events_.empty()) return nullptr;
  std::vector<LogEvent> events;
  std::vector<uint32_t> ids;
  for (const auto& [id, event] : events_) {
    events.push_back(*event);
    ids.push_back(id);
    // The test follows the push, which is what makes a limit of 0 act as 1.
    if (ids.size() >= max_batch_size_) break;
  }
  return std::make_unique<InMemoryLogEventSet>(std::move(events), std::move(ids));
}

LogContext InMemoryLogStore::GetLogContext() { return log_context_; }

void InMemoryLogStore::RemoveBatch(std::unique_ptr<LogEventSet> batch) {
  absl::WriterMutexLock lock(&mu_);
  // The cast is unchecked, hence the demand for a batch of this store. Erasing an id that is
  // already gone does nothing, so overlapping batches may be removed in either order.
  for (uint32_t id : static_cast<const InMemoryLogEventSet&>(*batch).ids()) events_.erase(id);
}

}  // namespace lumenlog
