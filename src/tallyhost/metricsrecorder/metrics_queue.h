#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "absl/algorithm/container.h"
#include "absl/container/flat_hash_map.h"
#include "absl/log/check.h"
#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "dist_proc/aggregation/public/kll-quantile.h"
#include "lumen/games/metricsrecorder/statistics.pb.h"
#include "metricsrecorder/bucket_histogram.h"
#include "metricsrecorder/events.h"
#include "metricsrecorder/metric_key.h"
#include "metricsrecorder/statistics_aggregator.h"
#include "tessel/util/status/status_trace.h"

namespace lumen::games::metricsrecorder {

// Everything recorded for one destination between two exports. Events are kept one by one;
// counters, histograms and summaries fold into one entry for each key.
//
// `details` may be none, and is copied only when it creates an entry. Pointers to entries
// last until the next change to the queue. Not thread-safe.
template <typename D>
class MetricsQueue {
 public:
  struct InstantEventCounts {
    int64_t admitted = 0;
    int64_t surplus = 0;
  };

  explicit MetricsQueue(HistogramDefinitions histogram_definitions)
      : histogram_definitions_(std::move(histogram_definitions)) {}

  MetricsQueue(const MetricsQueue&) = delete;
  MetricsQueue& operator=(const MetricsQueue&) = delete;

  void AddInstantEvent(InstantEvent<D> event) { instant_events_.push_back(std::move(event)); }
  void AddDurationEvent(DurationEvent<D> event) { duration_events_.push_back(std::move(event)); }

  // For a caller that has no use for more than `limit` instant events of one code: returns whether
  // to add the next one, and counts it as surplus if not.
  bool AdmitInstantEvent(int64_t code, int64_t limit) {
    InstantEventCounts& counts = instant_event_counts_[code];
    const bool admitted = counts.admitted < limit;
    ++(admitted ? counts.admitted : counts.surplus);
    return admitted;
  }

  // These return the counter if there is one yet, else null. A caller that finds one can Fold its
  // step in without building a whole event.
  HighFrequencyEvent<D>* FindHighFrequencyEvent(int64_t code) {
    return FindOrNull(high_frequency_events_, code);
  }
  HighFrequencyDescriptorEvent<D>* FindHighFrequencyDescriptorEvent(int64_t code,
                                                                    int64_t descriptor,
                                                                    BorrowedDetails<D> details) {
    return FindOrNull(high_frequency_descriptor_events_, KeyView{code, descriptor, details});
  }

  // Makes `event` the counter of its code and returns null, or, if there is one already, returns
  // that for the caller to Fold into.
  HighFrequencyEvent<D>* InsertOrReturnExisting(const HighFrequencyEvent<D>& event) {
    auto [entry, inserted] = high_frequency_events_.try_emplace(event.event_code, event);
    return inserted ? nullptr : &entry->second;
  }

  // Makes the event, which must have a descriptor, the counter of its key or folds it into that.
  void AddHighFrequencyDescriptorEvent(
      const HighFrequencyDescriptorEvent<D>& high_frequency_descriptor_event);

  // Returns false if `value` is negative or `code` has no histogram definition.
  bool IncrementHistogram(int64_t code, int64_t value, BorrowedDetails<D> details);

  void IncrementSummarizedMetric(int64_t code, int64_t value, BorrowedDetails<D> details);

  // A summary that is refused changes nothing. One that pushes the entry's sketch over its level
  // limit fails too, and takes the entry with it.
  absl::Status MergeSummarizedMetric(int64_t code, const StatisticsProto& statistics,
                                     BorrowedDetails<D> details);

  // Whether there is nothing to export. Histograms that never counted a value are nothing.
  bool empty() const;

  // In the order of recording.
  const std::vector<InstantEvent<D>>& instant_events() const { return instant_events_; }
  const std::deque<DurationEvent<D>>& duration_events() const { return duration_events_; }

  // In no particular order.
  const absl::flat_hash_map<int64_t, InstantEventCounts>& instant_event_counts() const {
    return instant_event_counts_;
  }
  const MetricMap<D, BucketHistogram>& histograms() const { return histograms_; }
  const MetricMap<D, StatisticsAggregator>& summarized_metrics() const {
    return summarized_metrics_;
  }
  const absl::flat_hash_map<int64_t, HighFrequencyEvent<D>>& high_frequency_events() const {
    return high_frequency_events_;
  }
  const MetricMap<D, HighFrequencyDescriptorEvent<D>>& high_frequency_descriptor_events() const {
    return high_frequency_descriptor_events_;
  }

 private:
  using Key = MetricKey<D>;
  using KeyView = MetricKeyView<D>;

  // A busy host queues a great many of these.
  static_assert(sizeof(InstantEvent<D>) <= 128);

  template <typename Map, typename K>
  static auto* FindOrNull(Map& map, const K& key) {
    auto entry = map.find(key);
    return entry == map.end() ? nullptr : &entry->second;
  }

  template <typename Value>
  static Value* Insert(MetricMap<D, Value>& map, const KeyView& key, Value value) {
    return &map.try_emplace(Key::CopyOf(key), std::move(value)).first->second;
  }

  const HistogramDefinitions histogram_definitions_;
  // AdmitInstantEvent keeps these few, and unlike many small blocks, a large one goes back to the
  // system when it is freed.
  std::vector<InstantEvent<D>> instant_events_;
  // Nothing limits these, and a growing vector would move them all while the caller holds its lock.
  std::deque<DurationEvent<D>> duration_events_;
  absl::flat_hash_map<int64_t, InstantEventCounts> instant_event_counts_;
  MetricMap<D, BucketHistogram> histograms_;
  MetricMap<D, StatisticsAggregator> summarized_metrics_;
  absl::flat_hash_map<int64_t, HighFrequencyEvent<D>> high_frequency_events_;
  MetricMap<D, HighFrequencyDescriptorEvent<D>> high_frequency_descriptor_events_;
};

template <typename D>
void MetricsQueue<D>::AddHighFrequencyDescriptorEvent(
    const HighFrequencyDescriptorEvent<D>& high_frequency_descriptor_event) {
  CHECK(high_frequency_descriptor_event.descriptor.has_value());
  const auto& event = high_frequency_descriptor_event;
  auto [entry, inserted] = high_frequency_descriptor_events_.try_emplace(
      Key{event.event_code, *event.descriptor, event.details}, event);
  if (!inserted)
    entry->second.Fold(event.count, event.last_sequence_number, event.last_steady_time);
}

template <typename D>
bool MetricsQueue<D>::IncrementHistogram(int64_t code, int64_t value, BorrowedDetails<D> details) {
  const KeyView key{code, 0, details};
  BucketHistogram* histogram = FindOrNull(histograms_, key);
  if (histogram == nullptr) [[unlikely]] {
    const BucketHistogram* definition = FindOrNull(histogram_definitions_, code);
    histogram = Insert(histograms_, key, definition == nullptr ? BucketHistogram() : *definition);
  }
  return histogram->Add(value);
}

template <typename D>
void MetricsQueue<D>::IncrementSummarizedMetric(int64_t code, int64_t value,
                                                BorrowedDetails<D> details) {
  const KeyView key{code, 0, details};
  StatisticsAggregator* summary = FindOrNull(summarized_metrics_, key);
  if (summary == nullptr) [[unlikely]] {
    summary = Insert(summarized_metrics_, key, StatisticsAggregator::Create());
  }
  summary->Add(value);
}

template <typename D>
absl::Status MetricsQueue<D>::MergeSummarizedMetric(int64_t code, const StatisticsProto& statistics,
                                                    BorrowedDetails<D> details) {
  const auto options = dist_proc::aggregation::OptionsFromState(statistics.kll_sketch());
  if (!options.ok()) return util::StatusWithSourceLocation(options.status());

  const KeyView key{code, 0, details};
  if (auto entry = summarized_metrics_.find(key); entry != summarized_metrics_.end()) {
    absl::Status status = entry->second.Merge(statistics);
    if (!status.ok() && entry->second.broken()) summarized_metrics_.erase(entry);
    return status;
  }

  absl::StatusOr<StatisticsAggregator> summary = StatisticsAggregator::Create(*options);
  if (!summary.ok()) return summary.status();
  absl::Status status = summary->Merge(statistics);
  if (status.ok()) Insert(summarized_metrics_, key, *std::move(summary));
  return status;
}

template <typename D>
bool MetricsQueue<D>::empty() const {
  return instant_events_.empty() && duration_events_.empty() && summarized_metrics_.empty() &&
         high_frequency_events_.empty() && high_frequency_descriptor_events_.empty() &&
         absl::c_all_of(histograms_, [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace lumen::games::metricsrecorder
