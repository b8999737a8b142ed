// Accounts, access tokens, and recording into an account's queue.

#include <utility>

#include "absl/log/log.h"
#include "logging/sablewick_recorder.h"
#include "metricsrecorder/tarnwell_transport.h"
#include "tessel/util/status/status.h"

namespace sablewick::logging {
namespace {

using metricsrecorder::TarnwellTransport;

void LogAccountFailure(int32_t account, std::string_view action, int64_t subject,
                       std::string_view reason) {
  LOG(ERROR) << "Failed to " << action << ": " << subject << " for account with ID: " << account
             << ". " << reason;
}

}  // namespace

int32_t SablewickRecorder::AddAccount() {
  std::unique_ptr<MetricsQueue> queue = queue_factory_();
  int32_t account;
  {
    absl::MutexLock lock(&account_queue_mu_);
    account = next_account_id_++;
    account_queues_.emplace(account, std::move(queue));
  }
  absl::MutexLock lock(&account_transport_mu_);
  account_transports_.emplace(account, transport_factory_());
  return account;
}

bool SablewickRecorder::RemoveAccount(int32_t account) {
  absl::ReleasableMutexLock transport_lock(&account_transport_mu_);
  TransportInterface* transport = FindAccountTransport(account);
  transport_lock.Release();
  if (transport == nullptr) {
    LOG(ERROR) << "Failed to remove account with ID: " << account
               << ". Transport with account ID not found.";
    return false;
  }

  absl::ReleasableMutexLock queue_lock(&account_queue_mu_);
  auto entry = account_queues_.extract(account);
  queue_lock.Release();
  if (entry.empty()) {
    LOG(ERROR) << "Failed to remove account with ID: " << account
               << ". Metrics Queue with account ID not found.";
    return false;
  }

  absl::MutexLock lock(&mu_);
  // No batch follows that could report the dropped records.
  ExportAccountQueue(account, std::move(entry.mapped()), transport, /*final=*/true,
                     [](int64_t, int64_t) {});
  LOG(INFO) << "Removed account with ID: " << account;
  return true;
}

bool SablewickRecorder::SetAccessTokenForAccount(int32_t account, std::string_view token) {
  absl::MutexLock lock(&account_transport_mu_);
  TransportInterface* transport = FindAccountTransport(account);
  if (auto* tarnwell = dynamic_cast<TarnwellTransport*>(transport)) {
    tarnwell->SetAuthToken(token);
    return true;
  }
  LOG(ERROR) << "Failed to set access token for account with ID: " << account
             << (transport == nullptr ? ". Account ID not found."
                                      : ". Transport is not a TarnwellTransport.");
  return false;
}

void SablewickRecorder::SetOAuthToken(std::string_view token) {
  absl::MutexLock lock(&mu_);
  if (auto* tarnwell = dynamic_cast<TarnwellTransport*>(transport_.get())) {
    tarnwell->SetAuthToken(token);
  }
}

TransportInterface* SablewickRecorder::FindAccountTransport(int32_t account) {
  const auto entry = account_transports_.find(account);
  return entry == account_transports_.end() ? nullptr : entry->second.get();
}

MetricsQueue* SablewickRecorder::FindAccountQueue(int32_t account, std::string_view action,
                                                  int64_t subject, std::string_view reason) {
  const auto entry = account_queues_.find(account);
  if (entry != account_queues_.end()) return entry->second.get();
  LogAccountFailure(account, action, subject, reason);
  return nullptr;
}

bool SablewickRecorder::AddInstantEventForAccount(int64_t code, const RecordDetails* details,
                                                  int32_t account) {
  InstantEvent event{.event_code = code, .details = metricsrecorder::CopyDetails(details)};
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue =
      FindAccountQueue(account, "add instant event", code, "Account ID not found.");
  if (queue == nullptr) return false;
  AppendInstantEvent(*queue, std::move(event));
  return true;
}

bool SablewickRecorder::IncrementHistogramMetricForAccount(int64_t code, int64_t value,
                                                           const RecordDetails* details,
                                                           int32_t account) {
  constexpr std::string_view kAction = "increment histogram metric";
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, kAction, code);
  if (queue == nullptr) return false;
  if (queue->IncrementHistogram(code, value, details)) return true;
  LogAccountFailure(account, kAction, code, "No histogram found for that evnet code");
  return false;
}

bool SablewickRecorder::IncrementSummarizedMetricForAccount(int64_t code, int64_t value,
                                                            const RecordDetails* details,
                                                            int32_t account) {
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, "increment summarized metric", code);
  if (queue == nullptr) return false;
  queue->IncrementSummarizedMetric(code, value, details);
  return true;
}

absl::Status SablewickRecorder::MergeSummarizedMetricForAccount(int64_t code,
                                                                StatisticsProto statistics,
                                                                const RecordDetails* details,
                                                                int32_t account) {
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, "merge summarized metric", code);
  if (queue == nullptr) return util::NotFoundError("Account not found.");
  return queue->MergeSummarizedMetric(code, statistics, details);
}

bool SablewickRecorder::MergeSummarizedMetricForAccount(int64_t code, RecordDetails details,
                                                        int32_t account) {
  std::optional<StatisticsProto> statistics = TakeStatistics(details);
  return statistics &&
         MergeSummarizedMetricForAccount(code, *std::move(statistics), &details, account).ok();
}

bool SablewickRecorder::IncrementHighFrequencyEventForAccount(int64_t code, int64_t step,
                                                              int32_t account) {
  const brisant::SteadyTime now = steady_clock_->SteadyNow();
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, "increment high frequency event", code);
  if (queue == nullptr) return false;
  AddToCounter(*queue, code, std::nullopt, nullptr, step, now);
  return true;
}

bool SablewickRecorder::IncrementHighFrequencyDescriptorEventForAccount(
    int64_t code, int64_t descriptor, const RecordDetails* details, int64_t step, int32_t account) {
  const brisant::SteadyTime now = steady_clock_->SteadyNow();
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue =
      FindAccountQueue(account, "increment high frequency descriptor event", code);
  if (queue == nullptr) return false;
  AddToCounter(*queue, code, descriptor, details, step, now);
  return true;
}

bool SablewickRecorder::EndDurationEventForAccount(int64_t id, int32_t account) {
  std::optional<DurationEvent> event = StopDurationEvent(id);
  if (!event) return false;
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, "end duration event", id);
  if (queue == nullptr) return false;
  AppendEndedDuration(*queue, *std::move(event));
  return true;
}

bool SablewickRecorder::AddDurationEventForAccount(int64_t code, absl::Duration duration,
                                                   const RecordDetails* details, int32_t account) {
  constexpr std::string_view kAction = "add duration event";
  absl::MutexLock lock(&account_queue_mu_);
  MetricsQueue* queue = FindAccountQueue(account, kAction, code);
  if (queue == nullptr) return false;
  if (duration < absl::ZeroDuration()) {
    LogAccountFailure(account, kAction, code, "Duration is negative.");
    return false;
  }
  AppendWholeDuration(*queue, code, duration, details);
  return true;
}

}  // namespace sablewick::logging
