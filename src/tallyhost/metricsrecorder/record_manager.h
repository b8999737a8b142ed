#pragma once

#include "lumen/games/metricsrecorder/statistics.pb.h"
#include "metricsrecorder/bucket_histogram.h"
#include "metricsrecorder/events.h"
#include "metricsrecorder/recorder_session.h"

namespace lumen::games::metricsrecorder {

// A histogram ready for export. The header has its code and details and the time of the export.
template <typename D>
struct HistogramRecord {
  InstantEvent<D> header;
  BucketHistogram histogram;
};

// A summary ready for export, with the same kind of header.
template <typename D>
struct StatisticsRecord {
  InstantEvent<D> header;
  StatisticsProto statistics;
};

// Writes queued items with details of type D into a batch message of type B. Implementations keep
// no state. Each Add operation appends one record.
template <typename B, typename D>
class RecordManager {
 public:
  virtual ~RecordManager() = default;

  // Returns a batch with the info and invariants of `session`, which must not be null.
  virtual B CreateBatch(const RecorderSession* session) const = 0;

  virtual void AddInstantRecord(const InstantEvent<D>& event, B& batch) const = 0;
  virtual void AddDurationRecord(const DurationEvent<D>& event, B& batch) const = 0;
  virtual void AddHistogramRecord(const HistogramRecord<D>& record, B& batch) const = 0;
  virtual void AddStatisticsRecord(const StatisticsRecord<D>& record, B& batch) const = 0;
  // Takes counters with a descriptor too.
  virtual void AddHighFrequencyRecord(const HighFrequencyEvent<D>& event, B& batch) const = 0;

  // Merges `state` into the batch's global state.
  virtual void SetGlobalState(const GlobalState& state, B& batch) const = 0;
};

}  // namespace lumen::games::metricsrecorder
