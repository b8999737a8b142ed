#include "logging/sablewick_record_manager.h"

#include <cstdint>
#include <optional>

#include "absl/log/check.h"
#include "absl/time/time.h"

namespace sablewick::logging {
namespace {

using ::wireless_torvik_lumen_sablewick::Record;

// Appends a record with what instant and elapsed events have in common.
template <typename Event>
Record& AppendRecord(const Event& event, std::optional<int64_t> metric,
                     SablewickRecordBatch& batch) {
  Record& record = *batch.add_records();
  record.set_event_code(event.event_code);
  if (event.descriptor) record.mutable_event_details()->set_event_descriptor(*event.descriptor);
  if (metric) record.mutable_event_details()->set_metric_value(*metric);
  if (event.details) record.mutable_event_details()->MergeFrom(*event.details);
  if (event.time_since_session_start) {
    record.mutable_client_timing_info()->set_time_since_session_start_usec(
        absl::ToInt64Microseconds(*event.time_since_session_start));
  }
  return record;
}

Record& AppendInstantRecord(const InstantEvent& event, SablewickRecordBatch& batch) {
  Record& record = AppendRecord(event, event.metric, batch);
  record.mutable_client_timing_info()->mutable_instant_timing()->set_client_time_usec(
      absl::ToUnixMicros(event.wall_time));
  return record;
}

Record& AppendElapsedRecord(const ElapsedEvent& event, SablewickRecordBatch& batch) {
  const absl::Duration duration =
      absl::Nanoseconds(event.last_steady_time) - absl::Nanoseconds(event.first_steady_time);
  CHECK(duration >= absl::ZeroDuration()) << "Elapsed record with negative duration";
  Record& record = AppendRecord(event, std::nullopt, batch);
  auto& timing = *record.mutable_client_timing_info()->mutable_elapsed_timing();
  timing.set_start_client_time_usec(absl::ToUnixMicros(event.wall_time));
  timing.set_end_client_time_usec(absl::ToUnixMicros(event.wall_time + duration));
  return record;
}

}  // namespace

SablewickRecordBatch SablewickRecordManager::CreateBatch(const RecorderSession* session) const {
  CHECK(session) << "No session provided";
  SablewickRecordBatch batch;
  batch.mutable_session_info()->set_session_id(session->id);
  batch.mutable_session_info()->set_client_start_time_usec(absl::ToUnixMicros(session->start_time));
  if (session->invariants->ByteSizeLong() > 0) {
    batch.mutable_session_invariants()->MergeFrom(*session->invariants);
  }
  return batch;
}

void SablewickRecordManager::AddInstantRecord(const InstantEvent& event,
                                              SablewickRecordBatch& batch) const {
  AppendInstantRecord(event, batch);
}

void SablewickRecordManager::AddDurationRecord(const DurationEvent& event,
                                               SablewickRecordBatch& batch) const {
  AppendElapsedRecord(event, batch);
}

void SablewickRecordManager::AddHistogramRecord(const HistogramRecord& record,
                                                SablewickRecordBatch& batch) const {
  RecordDetails& details = *AppendInstantRecord(record.header, batch).mutable_event_details();
  for (const auto& [lower, upper, count] : record.histogram.buckets()) {
    if (count == 0) continue;
    auto& bucket = *details.add_histogram_buckets();
    bucket.set_range_start(lower);
    bucket.set_range_end(upper);
    bucket.set_count(count);
  }
}

void SablewickRecordManager::AddStatisticsRecord(const StatisticsRecord& record,
                                                 SablewickRecordBatch& batch) const {
  auto& statistics =
      *AppendInstantRecord(record.header, batch).mutable_event_details()->mutable_statistics();
  statistics.set_num_values(record.statistics.num_values());
  statistics.set_mean(record.statistics.mean());
  statistics.set_scaled_variance(record.statistics.scaled_variance());
  *statistics.mutable_kll_sketch() = record.statistics.kll_sketch();
}

void SablewickRecordManager::AddHighFrequencyRecord(const HighFrequencyEvent& event,
                                                    SablewickRecordBatch& batch) const {
  AppendElapsedRecord(event, batch).mutable_event_details()->set_high_frequency_count(event.count);
}

void SablewickRecordManager::SetGlobalState(const GlobalState& state,
                                            SablewickRecordBatch& batch) const {
  batch.mutable_global_state()->MergeFrom(state);
}

}  // namespace sablewick::logging
