// Instant events, counters, histograms and summaries.

#include <algorithm>
#include <utility>

#include "absl/log/log.h"
#include "logging/sablewick_recorder.h"

namespace sablewick::logging {
namespace {

using metricsrecorder::CopyDetails;
using ::wireless_torvik_lumen_sablewick::Statistics;

// Returns the name of the first field that `statistics` lacks, or null.
const char* MissingField(const Statistics& statistics) {
  if (!statistics.has_num_values()) return "num_values";
  if (!statistics.has_mean()) return "mean";
  if (!statistics.has_scaled_variance()) return "scaled_variance";
  if (!statistics.has_kll_sketch()) return "kll_sketch";
  return nullptr;
}

}  // namespace

SablewickRecorder::Timestamp SablewickRecorder::Now() {
  const absl::Time wall = clock_->TimeNow();
  // Read before the steady clock, or a session that starts in between would lie in the future.
  const brisant::SteadyTime session_start =
      session_start_steady_time_.load(std::memory_order_acquire);
  const brisant::SteadyTime steady = steady_clock_->SteadyNow();
  return {wall, steady, absl::Nanoseconds(steady - session_start)};
}

int64_t SablewickRecorder::TakeSequenceNumbers(int64_t count) {
  // Whoever takes the queue's mutex next also sees this increment, so its number is higher.
  return next_sequence_number_.fetch_add(count, std::memory_order_relaxed);
}

ElapsedEvent SablewickRecorder::NewElapsedEvent(int64_t code, int64_t first_sequence_number,
                                                int64_t count) {
  const Timestamp now = Now();
  return {
      .event_code = code,
      .first_sequence_number = first_sequence_number,
      .count = count,
      .wall_time = now.wall,
      .time_since_session_start = now.since_session_start,
      .first_steady_time = now.steady,
      .last_steady_time = now.steady,
  };
}

void SablewickRecorder::AddInstantEvent(int64_t code, BorrowedDetails details) {
  InstantEvent event{.event_code = code, .details = CopyDetails(details)};
  absl::MutexLock lock(&queue_mu_);
  AppendInstantEvent(*queue_, std::move(event));
}

void SablewickRecorder::AddInstantEventWithDescriptor(int64_t code, int64_t descriptor,
                                                      BorrowedDetails details) {
  InstantEvent event{.event_code = code, .descriptor = descriptor, .details = CopyDetails(details)};
  absl::MutexLock lock(&queue_mu_);
  AppendInstantEvent(*queue_, std::move(event));
}

void SablewickRecorder::AddInstantEventWithMetric(int64_t code, int64_t metric,
                                                  BorrowedDetails details) {
  InstantEvent event{.event_code = code, .metric = metric, .details = CopyDetails(details)};
  absl::MutexLock lock(&queue_mu_);
  AppendInstantEvent(*queue_, std::move(event));
}

void SablewickRecorder::AppendInstantEvent(MetricsQueue& queue, InstantEvent&& event) {
  event.sequence_number = TakeSequenceNumbers(1);
  // Instant events are first in a batch, so those beyond the limit are sure to be dropped and only
  // their number matters. For the rate-limit code, the builder also needs their descriptors.
  const int64_t limit = batching_options_.max_records_per_event_code;
  const bool limited = limit != 0 && event.event_code != batching_options_.rate_limit_event_code;
  if (limited && !queue.AdmitInstantEvent(event.event_code, limit)) return;

  const Timestamp now = Now();
  event.wall_time = now.wall;
  event.time_since_session_start = now.since_session_start;
  queue.AddInstantEvent(std::move(event));
}

void SablewickRecorder::IncrementHighFrequencyEvent(int64_t code, int64_t step) {
  const brisant::SteadyTime now = steady_clock_->SteadyNow();
  absl::MutexLock lock(&queue_mu_);
  AddToCounter(*queue_, code, std::nullopt, nullptr, step, now);
}

void SablewickRecorder::IncrementHighFrequencyDescriptorEvent(int64_t code, int64_t descriptor,
                                                              const RecordDetails* details,
                                                              int64_t step) {
  const brisant::SteadyTime now = steady_clock_->SteadyNow();
  absl::MutexLock lock(&queue_mu_);
  AddToCounter(*queue_, code, descriptor, details, step, now);
}

void SablewickRecorder::AddToCounter(MetricsQueue& queue, int64_t code,
                                     std::optional<int64_t> descriptor,
                                     const RecordDetails* details, int64_t step,
                                     brisant::SteadyTime now) {
  const int64_t sequence_number = TakeSequenceNumbers(2);
  HighFrequencyEvent* counter =
      descriptor ? queue.FindHighFrequencyDescriptorEvent(code, *descriptor, details)
                 : queue.FindHighFrequencyEvent(code);
  if (counter != nullptr) [[likely]] {
    // A thread that read the clock later may have got the mutex first.
    counter->Fold(step, sequence_number + 1, std::max(now, counter->last_steady_time));
    return;
  }

  HighFrequencyEvent event = NewElapsedEvent(code, sequence_number, step);
  event.last_sequence_number = sequence_number + 1;
  event.descriptor = descriptor;
  event.details = CopyDetails(details);
  if (descriptor) {
    queue.AddHighFrequencyDescriptorEvent(event);
  } else {
    queue.InsertOrReturnExisting(event);
  }
}

void SablewickRecorder::IncrementHistogramMetric(int64_t code, int64_t value,
                                                 BorrowedDetails details) {
  {
    absl::MutexLock lock(&queue_mu_);
    if (queue_->IncrementHistogram(code, value, details)) return;
  }
  LOG(ERROR) << "Failed to increment histogram metric: " << code
             << ". No histogram found for that evnet code";
}

void SablewickRecorder::IncrementSummarizedMetric(int64_t code, int64_t value,
                                                  BorrowedDetails details) {
  absl::MutexLock lock(&queue_mu_);
  queue_->IncrementSummarizedMetric(code, value, details);
}

absl::Status SablewickRecorder::MergeSummarizedMetric(int64_t code, StatisticsProto statistics,
                                                      const RecordDetails* details) {
  absl::MutexLock lock(&queue_mu_);
  return queue_->MergeSummarizedMetric(code, statistics, details);
}

bool SablewickRecorder::MergeSummarizedMetric(int64_t code, RecordDetails details) {
  std::optional<StatisticsProto> statistics = TakeStatistics(details);
  return statistics && MergeSummarizedMetric(code, *std::move(statistics), &details).ok();
}

std::optional<StatisticsProto> SablewickRecorder::TakeStatistics(RecordDetails& details) {
  if (!details.has_statistics()) {
    LOG(ERROR) << "RecordDetails for merging missing required statistics field";
    return std::nullopt;
  }
  Statistics& given = *details.mutable_statistics();
  if (const char* field = MissingField(given)) {
    LOG(ERROR) << "Statistics for merging missing required " << field << " field";
    return std::nullopt;
  }
  StatisticsProto statistics;
  statistics.set_num_values(given.num_values());
  statistics.set_mean(given.mean());
  statistics.set_scaled_variance(given.scaled_variance());
  statistics.mutable_kll_sketch()->Swap(given.mutable_kll_sketch());
  details.clear_statistics();
  return statistics;
}

}  // namespace sablewick::logging
