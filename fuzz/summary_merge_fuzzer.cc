// Merges a serialized StatisticsProto, as a host hands it in, into new and existing summaries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "absl/log/check.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"
#include "metricsrecorder/metrics_queue.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::wireless_torvik_lumen_sablewick::RecordDetails;
using Queue = MetricsQueue<RecordDetails>;

constexpr int64_t kCode = 1;

// Returns what the queue's one summary exports, if it has one and that succeeds.
std::optional<StatisticsProto> Export(const Queue& queue) {
  if (queue.summarized_metrics().empty()) return std::nullopt;
  absl::StatusOr<StatisticsProto> statistics = queue.summarized_metrics().begin()->second.ToProto();
  if (!statistics.ok()) return std::nullopt;
  return *std::move(statistics);
}

std::string Bytes(const std::optional<StatisticsProto>& statistics) {
  return statistics.has_value() ? statistics->SerializeAsString() : "";
}

// An accepted summary must be counted in full, and a refused one must change nothing.
void MergeAndCheck(const StatisticsProto& statistics, Queue& queue) {
  const std::optional<StatisticsProto> before = Export(queue);
  const absl::Status status = queue.MergeSummarizedMetric(kCode, statistics, nullptr);
  const std::optional<StatisticsProto> after = Export(queue);
  if (status.ok()) {
    CHECK(after.has_value());
    CHECK_EQ(after->num_values() - statistics.num_values(),
             before.has_value() ? before->num_values() : 0);
  } else if (!absl::IsOutOfRange(status) || after.has_value()) {
    CHECK_EQ(Bytes(after), Bytes(before));
  }
}

void AddValues(Queue& queue) {
  for (int64_t value = -20; value < 20; ++value) {
    queue.IncrementSummarizedMetric(kCode, value, nullptr);
  }
}

void Fuzz(const StatisticsProto& statistics) {
  for (const bool existing : {false, true}) {
    Queue queue({});
    if (existing) AddValues(queue);
    MergeAndCheck(statistics, queue);
    MergeAndCheck(statistics, queue);
    AddValues(queue);
    Export(queue);
  }
}

}  // namespace
}  // namespace lumen::games::metricsrecorder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumen::games::metricsrecorder::StatisticsProto statistics;
  if (statistics.ParsePartialFromArray(data, static_cast<int>(size))) {
    lumen::games::metricsrecorder::Fuzz(statistics);
  }
  return 0;
}
