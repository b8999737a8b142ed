// The way of a queue out of the process.

#include <exception>
#include <utility>
#include <vector>

#include "absl/algorithm/container.h"
#include "absl/base/log_severity.h"
#include "absl/strings/str_cat.h"
#include "logging/batch_builder.h"
#include "logging/sablewick_recorder.h"
#include "metricsrecorder/tarnwell_transport.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_builder.h"

namespace sablewick::logging {

// StartNewSession and ChangeExperimentToken hold mu_ across Export, so the transport cannot be
// replaced while their exports use the raw pointer to it.
void SablewickRecorder::SetTransport(std::unique_ptr<TransportInterface> transport) {
  absl::MutexLock lock(&mu_);
  transport_ = std::move(transport);
}

// The two queue locks are taken one after the other, never together, so the answer joins two
// moments: a record that enters the primary queue after its check goes unnoticed. With no
// accounts, the primary queue alone decides.
bool SablewickRecorder::IsEmpty() {
  {
    absl::MutexLock lock(&queue_mu_);
    if (!queue_->empty()) return false;
  }
  absl::MutexLock lock(&account_queue_mu_);
  return absl::c_all_of(account_queues_, [](const auto& entry) { return entry.second->empty(); });
}

// One filled queue is enough to send every queue through the export, so an empty one beside it
// ends in a logged batching error.
void SablewickRecorder::Export(bool final) {
  if (IsEmpty()) return;
  ExportPrimaryQueue(final);
  ExportAccountQueues(final);
}

void SablewickRecorder::ExportPrimaryQueue(bool final) {
  // Made before the lock, so that queue_mu_ covers only the swap, and a factory that throws leaves
  // queue_ as it was.
  std::unique_ptr<MetricsQueue> queue = queue_factory_();
  {
    absl::MutexLock lock(&queue_mu_);
    queue_.swap(queue);
  }
  const absl::Status status =
      ExportQueue(std::move(queue), transport_.get(), final, [&](int64_t code, int64_t count) {
        // Runs after the swap, so the counts land in the fresh queue and leave with the next
        // export. The code can be dereferenced because ExportQueue calls back only when it is set.
        IncrementHighFrequencyDescriptorEvent(*batching_options_.rate_limit_event_code, code,
                                              nullptr, count);
      });
  (util::StatusBuilder(status).Log(absl::LogSeverity::kError)
   << "Error when exporting primary metrics queue.")
      .IgnoreError();
}

// Works in two passes: all queues are taken under account_queue_mu_, then exported without it, so
// that recording for accounts need not wait for the uploads.
void SablewickRecorder::ExportAccountQueues(bool final) {
  struct TakenQueue {
    int32_t account;
    std::unique_ptr<MetricsQueue> queue;
  };
  std::vector<TakenQueue> taken_queues;
  {
    absl::MutexLock lock(&account_queue_mu_);
    // All fresh queues are made before the first is taken, so that a factory that throws leaves
    // every account's records where they were.
    std::vector<std::unique_ptr<MetricsQueue>> fresh_queues;
    fresh_queues.reserve(account_queues_.size());
    // With the room reserved, the push_back in the taking loop does not allocate and cannot fail
    // halfway through the accounts.
    taken_queues.reserve(account_queues_.size());
    for (size_t i = 0; i < account_queues_.size(); ++i) fresh_queues.push_back(queue_factory_());
    for (auto& [account, queue] : account_queues_) {
      // The exchange leaves the fresh queue in the map and hands out the filled one. The pop_back
      // then removes the emptied pointer, so that back() is the next fresh queue.
      taken_queues.push_back({account, std::exchange(queue, std::move(fresh_queues.back()))});
      fresh_queues.pop_back();
    }
  }
  for (TakenQueue& taken : taken_queues) {
    absl::ReleasableMutexLock lock(&account_transport_mu_);
    TransportInterface* transport = FindAccountTransport(taken.account);
    // The lock covers the lookup alone and is not held while the batch is built and sent.
    lock.Release();
    // AddAccount has not returned this id yet, so the queue is empty.
    if (transport == nullptr) continue;
    ExportAccountQueue(
        taken.account, std::move(taken.queue), transport, final, [&](int64_t code, int64_t count) {
          IncrementHighFrequencyDescriptorEventForAccount(*batching_options_.rate_limit_event_code,
                                                          code, nullptr, count, taken.account);
        });
  }
}

void SablewickRecorder::ExportAccountQueue(int32_t account, std::unique_ptr<MetricsQueue> queue,
                                           TransportInterface* transport, bool final,
                                           RateLimitCallback on_dropped) {
  // The status ends here as a log line, so a failure for one account does not keep the loop from
  // reaching the next.
  const absl::Status status = ExportQueue(std::move(queue), transport, final, on_dropped);
  (util::StatusBuilder(status).Log(absl::LogSeverity::kError)
   << "Error when exporting metrics queue for account with ID: " << account)
      .IgnoreError();
}

absl::Status SablewickRecorder::ExportQueue(std::unique_ptr<MetricsQueue> queue,
                                            TransportInterface* transport, bool final,
                                            RateLimitCallback on_dropped) try {
  // One copy serves the batch, the options and a possible retry, so all of them describe the same
  // session even if another thread starts a new one meanwhile.
  const ExportState state = CopyExportState();
  const std::optional<BatchResult> result =
      BuildBatch(recorder_options_, std::move(queue), state.session, &state.global_state);
  if (!result) return util::InternalError("Failed to batch events.");

  // Reported before the send, so the counts of dropped records survive a failed upload. Without a
  // configured code they are not reported at all.
  if (batching_options_.rate_limit_event_code) {
    for (const auto& [code, count] : result->dropped_counts) on_dropped(code, count);
  }

  const std::string batch = result->batch.SerializeAsString();
  // Only the final export goes on to the retry; here a rejected token is just returned as an
  // error.
  if (!final) return transport->Send(batch, state.options);
  const absl::Status status = transport->SendNow(batch, state.options);
  return absl::IsUnauthenticated(status) ? RetryWithoutToken(transport, state) : status;
} catch (const std::exception& exception) {
  // The other queues of this export are already taken, and must still get their turn.
  return util::InternalError(absl::StrCat("Exception during export: ", exception.what()));
} catch (...) {
  return util::InternalError("Exception during export");
}

// The transport still holds the rejected batch, and uploads it along with this one.
absl::Status SablewickRecorder::RetryWithoutToken(TransportInterface* transport,
                                                  const ExportState& state) {
  // Only a TarnwellTransport has a token to clear; for another type the cast gives null.
  auto* tarnwell = dynamic_cast<metricsrecorder::TarnwellTransport*>(transport);
  if (tarnwell == nullptr) {
    return util::InternalError("Retry failed due to transport not being a TarnwellTransport.");
  }
  // The token stays cleared afterwards, whether or not the retry succeeds.
  tarnwell->SetAuthToken("");

  // A separate queue, not queue_, holds the one event that reports the retry. Its offset is
  // measured from the copied session's start, to match the session it is sent under.
  std::unique_ptr<MetricsQueue> queue = queue_factory_();
  queue->AddInstantEvent({
      .event_code = RECORDER_EXPORT_FAILED_AND_RETRIED_WITH_EMPTY_ACCESS_TOKEN,
      .wall_time = clock_->TimeNow(),
      .time_since_session_start =
          absl::Nanoseconds(steady_clock_->SteadyNow() - state.session.start_steady_time),
  });
  const std::optional<BatchResult> result =
      BuildBatch(recorder_options_, std::move(queue), state.session, &state.global_state);
  const absl::Status status = transport->SendNow(result->batch.SerializeAsString(), state.options);
  // Success is returned as an error too, so that the caller logs the loss of the token.
  if (status.ok()) {
    return util::InternalError(
        "Export failed with unauthenticated error, but retry with an empty access token succeeded. "
        "The previous access token has been discarded.");
  }
  // Keeps the message of the second failure but not its code.
  return util::InternalError(absl::StrCat(
      "Export failed with unauthenticated error, and retry with an empty access token failed due "
      "to: ",
      status.message()));
}

}  // namespace sablewick::logging
