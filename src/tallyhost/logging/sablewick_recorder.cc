// The recorder's life: creation, the export thread and shutdown.

#include "logging/sablewick_recorder.h"

#include <exception>
#include <utility>
#include <vector>

#include "absl/algorithm/container.h"
#include "absl/log/log.h"
#include "logging/sablewick_record_manager.h"
#include "logging/upload_transport.h"
#include "metricsrecorder/debug_transport.h"
#include "metricsrecorder/default_histograms.h"
#include "tessel/util/status/status_macros.h"

namespace sablewick::logging {
namespace {

std::unique_ptr<MetricsQueue> NewDefaultQueue() {
  return std::make_unique<MetricsQueue>(metricsrecorder::DefaultHistograms());
}

std::unique_ptr<TransportInterface> NewDebugTransport() {
  return std::make_unique<metricsrecorder::DebugTransport<SablewickRecordBatch>>();
}

std::unique_ptr<TransportInterface> NewUploadTransport(int32_t log_source,
                                                       const SablewickClientInfo& client_info) {
  auto transport = CreateTransportForLogSource(log_source, client_info);
  if (transport.ok()) return *std::move(transport);
  LOG(ERROR) << "Unable to create SablewickTarnwellTransport: " << transport.status()
             << ". Falling back to DebugTransport.";
  return NewDebugTransport();
}

// A factory that hands out `first`, and after that whatever `make_next` makes.
template <typename T>
auto FirstThen(std::unique_ptr<T> first, std::unique_ptr<T> (*make_next)()) {
  return [first = std::move(first), make_next]() mutable {
    return first != nullptr ? std::move(first) : make_next();
  };
}

// How many records the queue would give without a limit.
int64_t PendingCount(const MetricsQueue& queue) {
  int64_t surplus = 0;
  for (const auto& [code, counts] : queue.instant_event_counts()) surplus += counts.surplus;
  return surplus + queue.instant_events().size() + queue.duration_events().size() +
         queue.high_frequency_events().size() + queue.high_frequency_descriptor_events().size() +
         queue.summarized_metrics().size() +
         absl::c_count_if(queue.histograms(),
                          [](const auto& entry) { return !entry.second.empty(); });
}

}  // namespace

absl::StatusOr<std::unique_ptr<MetricsRecorder>> SablewickRecorder::Create(
    int32_t log_source, SablewickClientInfo client_info) {
  RETURN_IF_ERROR(CheckLogSource(log_source));
  return std::make_unique<SablewickRecorder>(
      std::make_unique<SablewickRecordManager>(), NewDefaultQueue,
      [log_source, client_info = std::move(client_info)] {
        return NewUploadTransport(log_source, client_info);
      },
      absl::Clock::RealClock(), brisant::DefaultSteadyClock());
}

std::unique_ptr<MetricsRecorder> CreateDefaultRecorder() {
  return std::make_unique<SablewickRecorder>(
      std::make_unique<SablewickRecordManager>(), NewDefaultQueue(), NewDebugTransport(),
      absl::Clock::RealClock(), brisant::DefaultSteadyClock());
}

SablewickRecorder::SablewickRecorder(std::unique_ptr<RecordManager> record_manager,
                                     QueueFactory queue_factory, TransportFactory transport_factory,
                                     absl::Clock* clock, brisant::SteadyClock* steady_clock)
    : recorder_options_{std::move(record_manager), BatchingOptions(), clock, steady_clock},
      queue_factory_(std::move(queue_factory)),
      queue_(queue_factory_()),
      transport_factory_(std::move(transport_factory)),
      transport_(transport_factory_()),
      clock_(clock),
      steady_clock_(steady_clock),
      session_id_generator_(std::make_unique<metricsrecorder::BaseSessionIdGenerator>()),
      session_(NewSession()),
      session_start_steady_time_(session_->start_steady_time) {
  AddInstantEvent(RECORDER_INSTANCE_CREATED);
  export_thread_ = std::thread(&SablewickRecorder::ExportLoop, this);
}

SablewickRecorder::SablewickRecorder(std::unique_ptr<RecordManager> record_manager,
                                     std::unique_ptr<MetricsQueue> queue,
                                     std::unique_ptr<TransportInterface> transport,
                                     absl::Clock* clock, brisant::SteadyClock* steady_clock)
    : SablewickRecorder(std::move(record_manager), FirstThen(std::move(queue), NewDefaultQueue),
                        FirstThen(std::move(transport), NewDebugTransport), clock, steady_clock) {}

SablewickRecorder::~SablewickRecorder() { Shutdown(); }

void SablewickRecorder::ExportLoop() {
  absl::MutexLock lock(&mu_);
  while (!clock_->AwaitWithDeadline(&mu_, absl::Condition(&shutdown_requested_),
                                    clock_->TimeNow() + kExportPeriod)) {
    ExportWithoutThrowing(/*final=*/false);
  }
}

// An exception would end the host's process from the export thread, and would leave shutdown_once_
// running for ever.
void SablewickRecorder::ExportWithoutThrowing(bool final) {
  try {
    Export(final);
  } catch (const std::exception& exception) {
    LOG(ERROR) << "Exception during export: " << exception.what();
  } catch (...) {
    LOG(ERROR) << "Exception during export";
  }
}

void SablewickRecorder::Shutdown() {
  if (const auto code = batching_options_.remaining_on_shutdown_event_code) {
    ReportRemainingEvents(*code);
  }
  if (const auto code = batching_options_.unfinished_duration_event_code) {
    ReportUnfinishedDurationEvents(*code);
  }
  AddInstantEvent(RECORDER_SHUTDOWN);
  absl::call_once(shutdown_once_, &SablewickRecorder::StopOnce, this);
}

void SablewickRecorder::ReportRemainingEvents(int64_t report_code) {
  int64_t primary_count;
  {
    absl::MutexLock lock(&queue_mu_);
    primary_count = PendingCount(*queue_);
  }
  if (primary_count > 0) IncrementHighFrequencyEvent(report_code, primary_count);

  std::vector<std::pair<int32_t, int64_t>> account_counts;
  {
    absl::MutexLock lock(&account_queue_mu_);
    for (const auto& [account, queue] : account_queues_) {
      account_counts.emplace_back(account, PendingCount(*queue));
    }
  }
  for (const auto& [account, count] : account_counts) {
    if (count > 0) IncrementHighFrequencyEventForAccount(report_code, count, account);
  }
}

void SablewickRecorder::ReportUnfinishedDurationEvents(int64_t report_code) {
  absl::MutexLock lock(&duration_mu_);
  for (const auto& [id, event] : in_progress_duration_events_) {
    IncrementHighFrequencyDescriptorEvent(report_code, event.event_code, nullptr, /*step=*/1);
  }
}

void SablewickRecorder::StopOnce() {
  {
    absl::MutexLock lock(&mu_);
    shutdown_requested_ = true;
  }
  export_thread_.join();
  absl::MutexLock lock(&mu_);
  ExportWithoutThrowing(/*final=*/true);
}

}  // namespace sablewick::logging
