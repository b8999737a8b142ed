// Merges a serialized StatisticsProto, as a host hands it in, into new and existing summaries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "absl/log/check.h"
#include "absl/strings/match.h"
#include "dist_proc/aggregation/internal/kll-level-coding.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"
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

// What an entry exports, however hostile the summaries merged into it: no finer sketch than the
// recorder's own, which keeps fewer than 12,300 values, and a summary that the recorder reads
// again. Only the weight of its values may keep it out: compactions round that weight, so a summary
// let in at twice its count, or a sketch that merges made very coarse, may drift past the limit.
void CheckExported(const StatisticsProto& statistics) {
  const auto& sketch =
      statistics.kll_sketch().GetExtension(dist_proc::aggregation::kll_quantiles_state);
  CHECK_LE(sketch.k(), 4096);
  int64_t held = 0;
  for (const auto& level : sketch.compactors()) {
    held += dist_proc::aggregation::internal::CountVarints(level.packed_values()) +
            dist_proc::aggregation::internal::CountVarints(level.diff_encoded_packed_values()) +
            dist_proc::aggregation::internal::CountVarints(
                level.diff_encoded_packed_values_with_rle_preference()) +
            dist_proc::aggregation::internal::CountRunLength(
                level.delta_run_length_encoded_values(), int64_t{4} * sketch.k()) +
            level.other_values().values_size();
  }
  CHECK_LT(held, 12300);

  Queue queue({});
  const absl::Status status = queue.MergeSummarizedMetric(kCode, statistics, nullptr);
  if (!status.ok()) {
    CHECK(absl::StrContains(status.message(), "weigh more than twice num_values")) << status;
  }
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
    CheckExported(*after);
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
    if (const std::optional<StatisticsProto> exported = Export(queue)) CheckExported(*exported);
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
