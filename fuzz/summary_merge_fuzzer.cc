// Merges a serialized StatisticsProto, as a host hands it in, into new and existing summaries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "absl/log/check.h"
#include "absl/numeric/int128.h"
#include "absl/strings/match.h"
#include "dist_proc/aggregation/internal/kll-level-coding.h"
#include "dist_proc/aggregation/internal/kll-state.h"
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

// Whether the summary's values, or what its sampler stands for, weigh so much more or less than it
// counts that the rounding of later compactions may carry an entry past what the reader accepts.
// Merges keep an entry's k at 16 or more, where a sketch's own values were seen to weigh from 0.82
// to 1.25 times their count, at most 1.6 times after a summary of 1.5 times was merged in, and no
// less than two thirds after one of two thirds.
bool Skewed(const StatisticsProto& summary) {
  const auto contents = dist_proc::aggregation::internal::ParseKllState(summary.kll_sketch());
  if (!contents.ok()) return false;
  absl::uint128 weight = static_cast<uint64_t>(contents->sampler.weight);
  for (size_t level = 0; level < contents->levels.size(); ++level) {
    weight += absl::uint128(contents->levels[level].size()) << level;
  }
  const absl::uint128 count = static_cast<uint64_t>(summary.num_values());
  const int32_t log_capacity = contents->sampler.log_capacity;
  return 2 * weight > 3 * count || 3 * weight < 2 * count ||
         (log_capacity > 0 && (absl::uint128(4) << log_capacity) > count);
}

// What an entry exports, however hostile the summaries merged into it: no finer sketch than the
// recorder's own, which keeps fewer than 12,300 values, and a summary that the recorder reads
// again, unless `merged` was Skewed.
void CheckExported(const StatisticsProto& statistics, const StatisticsProto& merged) {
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
    CHECK(Skewed(merged) && (absl::StrContains(status.message(), "weigh more than twice") ||
                             absl::StrContains(status.message(), "weigh less than half")))
        << status;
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
    CheckExported(*after, statistics);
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
    if (const std::optional<StatisticsProto> exported = Export(queue)) {
      CheckExported(*exported, statistics);
    }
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
