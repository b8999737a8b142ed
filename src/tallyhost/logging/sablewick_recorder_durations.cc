// Duration events, bracketed by a start and an end or added whole.

#include <utility>

#include "absl/log/check.h"
#include "absl/log/log.h"
#include "logging/sablewick_recorder.h"

namespace sablewick::logging {

int64_t SablewickRecorder::StartDurationEvent(int64_t code) {
  absl::MutexLock lock(&duration_mu_);
  const int64_t duration_event_id = next_duration_event_id_++;
  CHECK(!in_progress_duration_events_.contains(duration_event_id))
      << "Duplicate duration event ID: " << duration_event_id;
  in_progress_duration_events_.emplace(duration_event_id,
                                       NewElapsedEvent(code, TakeSequenceNumbers(1), /*count=*/1));
  return duration_event_id;
}

bool SablewickRecorder::EndDurationEvent(int64_t id) {
  std::optional<DurationEvent> event = StopDurationEvent(id);
  if (!event) return false;
  absl::MutexLock lock(&queue_mu_);
  AppendEndedDuration(*queue_, *std::move(event));
  return true;
}

std::optional<DurationEvent> SablewickRecorder::StopDurationEvent(int64_t id) {
  absl::ReleasableMutexLock lock(&duration_mu_);
  auto entry = in_progress_duration_events_.extract(id);
  lock.Release();
  if (entry.empty()) return std::nullopt;
  DurationEvent& event = entry.mapped();
  event.last_sequence_number = TakeSequenceNumbers(1);
  event.last_steady_time = steady_clock_->SteadyNow();
  return std::move(event);
}

void SablewickRecorder::AppendEndedDuration(MetricsQueue& queue, DurationEvent event) {
  const absl::Duration length = absl::Nanoseconds(event.last_steady_time - event.first_steady_time);
  if (!queue.IncrementHistogram(event.event_code, absl::ToInt64Microseconds(length), nullptr)) {
    queue.AddDurationEvent(std::move(event));
  }
}

bool SablewickRecorder::CancelDurationEvent(int64_t id) {
  absl::MutexLock lock(&duration_mu_);
  return in_progress_duration_events_.erase(id) > 0;
}

void SablewickRecorder::AddDurationEvent(int64_t code, absl::Duration duration,
                                         const RecordDetails* details) {
  if (duration < absl::ZeroDuration()) {
    LOG(ERROR) << "Failed to add duration event: " << code << ". Duration is negative.";
    return;
  }
  absl::MutexLock lock(&queue_mu_);
  AppendWholeDuration(*queue_, code, duration, details);
}

void SablewickRecorder::AppendWholeDuration(MetricsQueue& queue, int64_t code,
                                            absl::Duration duration, const RecordDetails* details) {
  DurationEvent event = NewElapsedEvent(code, TakeSequenceNumbers(2), /*count=*/1);
  event.last_sequence_number = event.first_sequence_number + 1;
  event.first_steady_time = 0;
  event.last_steady_time = absl::ToInt64Nanoseconds(duration);
  event.details = metricsrecorder::CopyDetails(details);
  queue.AddDurationEvent(std::move(event));
}

}  // namespace sablewick::logging
