#pragma once

#include "logging/recorder_types.h"

namespace sablewick::logging {

// Writes queued items as records of the product's schema. A field that an item's own details set
// wins over its descriptor or metric. A null session, or an item that ends before it starts, is a
// fatal error.
class SablewickRecordManager final : public RecordManager {
 public:
  SablewickRecordBatch CreateBatch(const RecorderSession* session) const override;
  void AddInstantRecord(const InstantEvent& event, SablewickRecordBatch& batch) const override;
  void AddDurationRecord(const DurationEvent& event, SablewickRecordBatch& batch) const override;
  void AddHistogramRecord(const HistogramRecord& record,
                          SablewickRecordBatch& batch) const override;
  void AddStatisticsRecord(const StatisticsRecord& record,
                           SablewickRecordBatch& batch) const override;
  void AddHighFrequencyRecord(const HighFrequencyEvent& event,
                              SablewickRecordBatch& batch) const override;
  void SetGlobalState(const GlobalState& state, SablewickRecordBatch& batch) const override;
};

}  // namespace sablewick::logging
