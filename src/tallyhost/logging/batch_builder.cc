/*
 * Moves the contents of a queue into a new record batch, passing each candidate record through one
 * limiter that counts by event code. BuildBatch creates the limiter and hands it first to
 * AddEvents, then to AddMetrics, while the limiter writes drops straight into the result. As all
 * kinds share it, the order of the loops decides which records survive once a code reaches its
 * limit.
 */
#include "logging/batch_builder.h"

#include <utility>

#include "absl/status/statusor.h"
#include "absl/time/time.h"
#include "metricsrecorder/metric_key.h"

namespace sablewick::logging {
namespace {

// Serves a single batch. It keeps a reference to the caller's map of drops, which must outlive it.
class BatchRateLimiter {
 public:
  BatchRateLimiter(const BatchingOptions& options,
                   absl::flat_hash_map<int64_t, int64_t>& dropped_counts)
      : limit_(options.max_records_per_event_code),
        report_code_(options.rate_limit_event_code),
        dropped_counts_(dropped_counts) {}

  // Returns whether the batch has room for a record of `event`, and counts it as dropped if not.
  template <typename Event>
  bool Admit(const Event& event) {
    // A limit of 0 means no limit. Refused records raise the count too, so with a limit of 2 the
    // third record of a code and all later ones are refused.
    if (limit_ == 0 || ++offered_[event.event_code] <= limit_) return true;
    // Reports about dropped reports would feed themselves for ever.
    const bool reports_on_itself =
        event.event_code == report_code_ && event.descriptor == report_code_;
    if (!reports_on_itself) CountDropped(event.event_code, 1);
    return false;
  }

  void CountDropped(int64_t code, int64_t count) {
    // Without a report code the map stays empty. The test of the count keeps a surplus of 0 from
    // creating an entry.
    if (report_code_.has_value() && count > 0) dropped_counts_[code] += count;
  }

 private:
  const int64_t limit_;
  const std::optional<int64_t> report_code_;
  absl::flat_hash_map<int64_t, int64_t> offered_;
  absl::flat_hash_map<int64_t, int64_t>& dropped_counts_;
};

void AddEvents(const MetricsQueue& queue, const RecordManager& manager, BatchRateLimiter& limiter,
               SablewickRecordBatch& batch) {
  for (const InstantEvent& event : queue.instant_events()) {
    if (limiter.Admit(event)) manager.AddInstantRecord(event, batch);
  }
  for (const auto& [code, counts] : queue.instant_event_counts()) {
    // The surplus goes straight to the drops without being offered, so it uses up none of the
    // limit.
    limiter.CountDropped(code, counts.surplus);
  }
  for (const DurationEvent& event : queue.duration_events()) {
    if (limiter.Admit(event)) manager.AddDurationRecord(event, batch);
  }
  for (const auto& [code, counter] : queue.high_frequency_events()) {
    // A counter is one record whatever its count, so it takes one place and, if refused, adds 1 to
    // the drops.
    if (limiter.Admit(counter)) manager.AddHighFrequencyRecord(counter, batch);
  }
  for (const auto& [key, counter] : queue.high_frequency_descriptor_events()) {
    if (limiter.Admit(counter)) manager.AddHighFrequencyRecord(counter, batch);
  }
}

void AddMetrics(const MetricsQueue& queue, const RecorderOptions& options,
                const RecorderSession& session, BatchRateLimiter& limiter,
                SablewickRecordBatch& batch) {
  // Reads both clocks anew for each record. The time since the session start comes from the steady
  // clock, so changes to the wall clock do not distort it.
  const auto header = [&](const metricsrecorder::MetricKey<RecordDetails>& key) {
    return InstantEvent{
        .event_code = key.event_code,
        .wall_time = options.clock->TimeNow(),
        .time_since_session_start =
            absl::Nanoseconds(options.steady_clock->SteadyNow() - session.start_steady_time),
        .details = key.details,
    };
  };
  for (const auto& [key, histogram] : queue.histograms()) {
    // Skipped before the limiter sees it, so an empty histogram neither takes a place nor counts
    // as dropped.
    if (histogram.empty()) continue;
    const HistogramRecord record{header(key), histogram};
    if (limiter.Admit(record.header)) options.record_manager->AddHistogramRecord(record, batch);
  }
  for (const auto& [key, summary] : queue.summarized_metrics()) {
    if (summary.count() <= 0) continue;
    absl::StatusOr<StatisticsProto> statistics = summary.ToProto();
    // A summary that cannot be converted is passed over in the same way, without a trace in the
    // drops.
    if (!statistics.ok()) continue;
    const StatisticsRecord record{header(key), *std::move(statistics)};
    if (limiter.Admit(record.header)) options.record_manager->AddStatisticsRecord(record, batch);
  }
}

}  // namespace

std::optional<BatchResult> BuildBatch(const RecorderOptions& options,
                                      std::unique_ptr<MetricsQueue> queue,
                                      const RecorderSession& session,
                                      const GlobalState* global_state) {
  // Past this point there is always a batch, even if every item is left out below.
  if (queue->empty()) return std::nullopt;

  const RecordManager& manager = *options.record_manager;
  BatchResult result;
  result.batch = manager.CreateBatch(&session);
  // A state that serializes to no bytes is treated like null.
  if (global_state != nullptr && global_state->ByteSizeLong() > 0) {
    manager.SetGlobalState(*global_state, result.batch);
  }
  // Refers into the result, which must therefore stay in place until the last record is offered.
  BatchRateLimiter limiter(options.batching, result.dropped_counts);
  AddEvents(*queue, manager, limiter, result.batch);
  AddMetrics(*queue, options, session, limiter, result.batch);
  return result;
}

}  // namespace sablewick::logging
