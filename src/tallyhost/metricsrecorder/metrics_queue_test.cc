/*
 * Checks how a MetricsQueue folds recordings with the same code and equal details into one entry,
 * and which summaries it refuses to merge. Helpers build the inputs from a few numbers, so that
 * expected counts, stamps and means can be worked out by hand. Data enters through the Add,
 * Increment, Insert and Merge calls and is read back through the queue's maps, with summaries
 * exported by ToProto. Tests of refusals snapshot an entry's DebugString first and compare it
 * afterwards, which catches a change in any exported field. Loops that need an untouched queue for
 * each case build their own instead of using the fixture's.
 */
#include "metricsrecorder/metrics_queue.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "base/allocation_counter.h"
#include "dist_proc/aggregation/internal/kll-level-coding.h"
#include "dist_proc/aggregation/internal/kll-state.h"
#include "dist_proc/aggregation/internal/kll-testing.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::dist_proc::aggregation::internal::EmptyLevels;
using ::dist_proc::aggregation::internal::kLevelOfOneValue;
using ::dist_proc::aggregation::internal::MakeKllState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::wireless_torvik_lumen_sablewick::RecordDetails;
using Bucket = BucketHistogram::Bucket;
using Counter = HighFrequencyEvent<RecordDetails>;
using KeyView = MetricKeyView<RecordDetails>;
using Lent = BorrowedDetails<RecordDetails>;
using Queue = MetricsQueue<RecordDetails>;

constexpr int64_t kCode = 7;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Three bounds make two buckets, 0 to 10 and 10 to 20, so 1 lands in the first and 11 in the
// second. Only kCode is defined, which lets kCode + 1 stand for a code without a histogram.
HistogramDefinitions Definitions() { return {{kCode, BucketHistogram({0, 10, 20})}}; }

RecordDetails Package(const std::string& name) {
  RecordDetails details;
  details.mutable_package_details()->set_package_name(name);
  return details;
}

// An increment whose stamps all follow from `moment`.
Counter Increment(int64_t step, int64_t moment, std::optional<int64_t> descriptor = std::nullopt,
                  Lent details = nullptr) {
  // The last sequence number is one past `moment`, so that a mix-up of first and last shows:
  // Increment(2, 20) spans 20 to 21. ExpectSpans relies on the same offset.
  return {.event_code = kCode,
          .first_sequence_number = moment,
          .last_sequence_number = moment + 1,
          .count = step,
          .wall_time = absl::FromUnixSeconds(moment),
          .first_steady_time = moment,
          .last_steady_time = moment,
          .descriptor = descriptor,
          .details = CopyDetails(details)};
}

// Takes the moments of the first and last increments, not raw stamps. The wall time must stay that
// of the first increment however many are folded in.
void ExpectSpans(const Counter* counter, int64_t count, int64_t first, int64_t last) {
  // ASSERT leaves only this helper, before the null pointer is read; the calling test goes on.
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->count, count);
  EXPECT_EQ(counter->first_sequence_number, first);
  EXPECT_EQ(counter->wall_time, absl::FromUnixSeconds(first));
  EXPECT_EQ(counter->first_steady_time, first);
  EXPECT_EQ(counter->last_sequence_number, last + 1);
  EXPECT_EQ(counter->last_steady_time, last);
}

// The count appears twice, in the statistics and in the sketch, so that a test can make them
// disagree, as Summary(2, 1, ...) does. The mean is 5 unless a test overwrites it, which the
// expected means depend on.
StatisticsProto Summary(int64_t count, int64_t sketch_count, const std::string& sketch_fields) {
  StatisticsProto statistics;
  statistics.set_num_values(count);
  statistics.set_mean(5);
  *statistics.mutable_kll_sketch() = MakeKllState(sketch_count, sketch_fields);
  return statistics;
}

class MetricsQueueTest : public testing::Test {
 protected:
  // The entry must exist already, since at() does not create one. The key only points at
  // `details`, so the lookup has to go by content for a message the queue has never seen.
  std::vector<Bucket> Buckets(const RecordDetails* details) {
    return queue_.histograms().at(KeyView{kCode, 0, details}).buckets();
  }

  StatisticsProto Statistics(const RecordDetails* details = nullptr) {
    return queue_.summarized_metrics().at(KeyView{kCode, 0, details}).ToProto().value();
  }

  // GoogleTest builds a new fixture for each test, so nothing recorded here carries over to the
  // next one.
  Queue queue_{Definitions()};
};

TEST_F(MetricsQueueTest, AnyOneRecordingMakesItNonEmpty) {
  // Each kind of recording is tried alone, so empty() has to look at every kind of content listed
  // here. Zeros are deliberate inputs: the value 0 belongs to the first bucket, and a counter with
  // a step of 0 still counts as a recording.
  const std::function<void(Queue&)> kRecordings[] = {
      [](Queue& queue) { queue.AddInstantEvent({}); },
      [](Queue& queue) { queue.AddDurationEvent({}); },
      [](Queue& queue) { queue.IncrementHistogram(kCode, 0, nullptr); },
      [](Queue& queue) { queue.IncrementSummarizedMetric(kCode, 0, nullptr); },
      [](Queue& queue) { queue.InsertOrReturnExisting(Increment(0, 0)); },
      [](Queue& queue) { queue.AddHighFrequencyDescriptorEvent(Increment(0, 0, 0)); },
  };
  for (const auto& record : kRecordings) {
    Queue queue(Definitions());
    // Neither an undefined code nor a value below the lowest bound is recorded. Both calls report
    // false, and the queue must still call itself empty afterwards.
    EXPECT_FALSE(queue.IncrementHistogram(kCode + 1, 1, nullptr));
    EXPECT_FALSE(queue.IncrementHistogram(kCode, -1, nullptr));
    EXPECT_THAT(queue.histograms(), SizeIs(2));
    EXPECT_TRUE(queue.empty());
    record(queue);
    EXPECT_FALSE(queue.empty());
  }
}

TEST_F(MetricsQueueTest, DetailsSelectTheEntryByTheirContent) {
  const RecordDetails empty;
  // No details and an empty message are different keys. The two values fall into different
  // buckets, so a mix-up of the entries would show in the counts below.
  EXPECT_TRUE(queue_.IncrementHistogram(kCode, 1, nullptr));
  EXPECT_TRUE(queue_.IncrementHistogram(kCode, 11, &empty));
  // Enough to make the map grow, each from details that are gone by the next call. Those given
  // serialized first make the entries, which the message then finds.
  for (const int64_t value : {1, 11}) {
    for (int i = 0; i < 100; ++i) {
      const RecordDetails details = Package(std::to_string(i));
      const std::string serialized = details.SerializeAsString();
      const Lent lent = value == 1 ? Lent::Serialized(serialized) : Lent(&details);
      EXPECT_TRUE(queue_.IncrementHistogram(kCode, value, lent));
      queue_.IncrementSummarizedMetric(kCode, value, lent);
    }
  }

  // The 100 packages plus the null and the empty details make 102 histograms. Summaries were
  // recorded only in the loop, hence 100. A second pass that failed to find the entries of the
  // first would give more.
  EXPECT_THAT(queue_.histograms(), SizeIs(102));
  EXPECT_THAT(queue_.summarized_metrics(), SizeIs(100));
  EXPECT_THAT(Buckets(nullptr), ElementsAre(Bucket{0, 10, 1}, Bucket{10, 20, 0}));
  EXPECT_THAT(Buckets(&empty), ElementsAre(Bucket{0, 10, 0}, Bucket{10, 20, 1}));
  // A newly built message finds the entry made from other objects. It holds 1 from the serialized
  // pass and 11 from the message pass, one in each bucket, with a mean of (1 + 11) / 2 = 6.
  const RecordDetails package = Package("3");
  EXPECT_THAT(Buckets(&package), ElementsAre(Bucket{0, 10, 1}, Bucket{10, 20, 1}));
  EXPECT_EQ(Statistics(&package).mean(), 6);
}

TEST_F(MetricsQueueTest, ACounterSpansItsIncrements) {
  EXPECT_EQ(queue_.FindHighFrequencyEvent(kCode), nullptr);
  // Null means the counter was new and has been stored. Otherwise the existing counter comes back
  // without the increment added, so the caller must fold it in, as the next line does with the
  // count and last stamps of Increment(2, 20).
  EXPECT_EQ(queue_.InsertOrReturnExisting(Increment(1, 10)), nullptr);
  queue_.InsertOrReturnExisting(Increment(2, 20))->Fold(2, 21, 20);
  queue_.FindHighFrequencyEvent(kCode)->Fold(3, 31, 30);
  // The count is 1 + 2 + 3 = 6. The first stamps stay at 10, while the last ones come from the
  // final Fold.
  ExpectSpans(&queue_.high_frequency_events().at(kCode), 6, 10, 30);
}

TEST_F(MetricsQueueTest, DescriptorCountersFoldByDescriptorAndDetailsAndWrap) {
  const RecordDetails package = Package("a");
  queue_.AddHighFrequencyDescriptorEvent(Increment(kMax, 10, 1, &package));
  queue_.AddHighFrequencyDescriptorEvent(Increment(4, 20, 2, &package));
  queue_.AddHighFrequencyDescriptorEvent(Increment(5, 30, 1));
  queue_.AddHighFrequencyDescriptorEvent(Increment(2, 40, 1, &package));

  // Only the increments at 10 and 40 share both descriptor and details. Their sum, kMax + 2, wraps
  // around to -kMax rather than stopping at the limit.
  ExpectSpans(queue_.FindHighFrequencyDescriptorEvent(kCode, 1, &package), -kMax, 10, 40);
  ExpectSpans(queue_.FindHighFrequencyDescriptorEvent(kCode, 2, &package), 4, 20, 20);
  ExpectSpans(queue_.FindHighFrequencyDescriptorEvent(kCode, 1, nullptr), 5, 30, 30);
  EXPECT_EQ(queue_.FindHighFrequencyDescriptorEvent(kCode, 2, nullptr), nullptr);
}

#ifdef _WIN32
TEST_F(MetricsQueueTest, FoldingIntoAnEntryAllocatesNothing) {
  // The names are long so that a copy of the details would need the heap and be counted. A short
  // name could be copied unnoticed.
  const RecordDetails package = Package("a name too long to be stored inline");
  const std::string serialized = Package("another name too long to be inline").SerializeAsString();
  for (const Lent details : {Lent(nullptr), Lent(&package), Lent::Serialized(serialized)}) {
    // The counter has to exist before `record` runs, because Find returns null for an unknown key
    // and the lambda calls Fold on the result at once.
    queue_.AddHighFrequencyDescriptorEvent(Increment(1, 1, 1, details));
    const auto record = [&] {
      queue_.IncrementHistogram(kCode, 1, details);
      queue_.IncrementSummarizedMetric(kCode, 1, details);
      queue_.FindHighFrequencyDescriptorEvent(kCode, 1, details)->Fold(1, 2, 2);
    };
    // The first run creates the histogram and the summary entry, so it must allocate, which also
    // proves that the counting works. The second run finds all three entries and must only fold.
    EXPECT_GT(base::CountAllocations(record), 0u);
    EXPECT_EQ(base::CountAllocations(record), 0u);
  }
}
#endif

TEST(MetricsQueueDeathTest, ADescriptorCounterNeedsADescriptor) {
  Queue queue(Definitions());
  // The text is a regular expression matched against what the dying process prints, so it is tied
  // to the wording of the queue's check. Increment(1, 1) leaves the descriptor unset.
  EXPECT_DEATH(queue.AddHighFrequencyDescriptorEvent(Increment(1, 1)),
               "high_frequency_descriptor_event.descriptor.has_value");
}

TEST_F(MetricsQueueTest, TheFirstSummarySetsTheEntrysParameters) {
  // This merge creates the entry, so its k of 50 must survive both the later increment and a
  // summary that does not ask for that k. The mean becomes (5 + 8 + 5) / 3 = 6.
  const StatisticsProto summary = Summary(1, 1, std::string("k: 50 ") + kLevelOfOneValue);
  EXPECT_EQ(queue_.MergeSummarizedMetric(kCode, summary, nullptr), absl::OkStatus());
  queue_.IncrementSummarizedMetric(kCode, 8, nullptr);
  EXPECT_EQ(queue_.MergeSummarizedMetric(kCode, Summary(1, 1, kLevelOfOneValue), nullptr),
            absl::OkStatus());

  const StatisticsProto statistics = Statistics();
  EXPECT_EQ(statistics.num_values(), 3);
  EXPECT_EQ(statistics.mean(), 6);
  EXPECT_EQ(statistics.kll_sketch().GetExtension(dist_proc::aggregation::kll_quantiles_state).k(),
            50);
}

// The fields of a level of `count` equal values, in a handful of bytes.
std::string RunOf(int64_t count) {
  // `count` must be at least 2, or the last number turns negative. For 1000 it is 1996, so a huge
  // level costs hardly more bytes than a small one.
  const std::string bytes = dist_proc::aggregation::internal::EncodePacked({5, 0, 2 * (count - 2)});
  // The bytes go into a quoted string of a text-format message, where an unescaped quote or
  // control byte would break the parsing.
  return absl::StrCat("compactors { delta_run_length_encoded_values: '", absl::CEscape(bytes),
                      "' } ");
}

TEST_F(MetricsQueueTest, ARefusedSummaryChangesNothing) {
  StatisticsProto of_doubles = Summary(1, 1, kLevelOfOneValue);
  of_doubles.mutable_kll_sketch()->set_value_type(dist_proc::aggregation::DefaultOpsType::DOUBLE);
  StatisticsProto without_mean = Summary(1, 1, kLevelOfOneValue);
  without_mean.set_mean(std::numeric_limits<double>::quiet_NaN());
  StatisticsProto negative_variance = Summary(1, 1, kLevelOfOneValue);
  negative_variance.set_scaled_variance(-1);
  StatisticsProto mean_beyond_int64 = Summary(1, 1, kLevelOfOneValue);
  mean_beyond_int64.set_mean(1e308);
  // Each entry spoils one aspect of a summary, such as its mean, variance, value type, sketch
  // fields or counts, so that a refusal can be traced to it.
  const StatisticsProto kRefused[] = {
      without_mean,
      negative_variance,
      mean_beyond_int64,
      Summary(
          1, 1,
          std::string("compactors { packed_values: '' } ") + kLevelOfOneValue + kLevelOfOneValue),
      StatisticsProto(),
      of_doubles,
      Summary(1, 1, "k: 2"),
      Summary(1, 1, "compactors { diff_encoded_packed_values: '\\5' } compactors {}"),
      Summary(2, 1, kLevelOfOneValue),
      Summary(1, 0, ""),
      Summary(-1, -1, kLevelOfOneValue),
      // A value that claims to be a thousand, and a thousand that claim to be none.
      Summary(1000, 1000, kLevelOfOneValue),
      Summary(0, 0, RunOf(1000)),
  };
  queue_.IncrementSummarizedMetric(kCode, 3, nullptr);
  const std::string before = Statistics().DebugString();

  for (const StatisticsProto& summary : kRefused) {
    // kCode has an entry, which must stay as it was; kCode + 1 has none, and a refused merge must
    // not leave a new one behind. The size check after the loops covers the second case.
    for (const int64_t code : {kCode, kCode + 1}) {
      EXPECT_EQ(queue_.MergeSummarizedMetric(code, summary, nullptr).code(),
                absl::StatusCode::kInvalidArgument)
          << summary.DebugString();
    }
  }
  // The entry already counts one value, and 1 + kMax does not fit in an int64. That is reported as
  // out of range, unlike the malformed summaries above.
  const StatisticsProto too_many =
      Summary(kMax, kMax, EmptyLevels(61) + "compactors { packed_values: '\\5\\5' }");
  EXPECT_EQ(queue_.MergeSummarizedMetric(kCode, too_many, nullptr).code(),
            absl::StatusCode::kOutOfRange);
  EXPECT_THAT(queue_.summarized_metrics(), SizeIs(1));
  EXPECT_EQ(Statistics().DebugString(), before);
}

// Counts the values a sketch actually stores, not the number it stands for, which is num_values.
// On a parse failure it returns 0, which would satisfy an upper bound, so the EXPECT before it is
// what fails the test.
int64_t ValuesHeld(const StatisticsProto& statistics) {
  const auto contents = dist_proc::aggregation::internal::ParseKllState(statistics.kll_sketch());
  EXPECT_EQ(contents.status(), absl::OkStatus());
  if (!contents.ok()) return 0;
  int64_t held = 0;
  for (const auto& level : contents->levels) held += std::ssize(level);
  return held;
}

TEST_F(MetricsQueueTest, AnEntryNeverKeepsMoreThanTheRecordersOwnSketch) {
  // About a million values per run, far above the 3 * 4096 = 12288 that an entry may hold, so the
  // merges have to compact.
  constexpr int64_t kRun = 1 << 20;
  const StatisticsProto run = Summary(kRun, kRun, "k: 262144 " + RunOf(kRun));
  const StatisticsProto fine_run =
      Summary(kRun, kRun, "k: 536870908 inv_eps: 200000000 " + RunOf(kRun));
  const std::vector<StatisticsProto> kCases[] = {
      {fine_run, fine_run, fine_run},
      {Summary(0, 0, "k: 0 inv_eps: 10000000"), run, run, run},
      {Summary(0, 0, "k: 5 inv_eps: 0")},
  };
  for (const std::vector<StatisticsProto>& merges : kCases) {
    SCOPED_TRACE(merges[0].ShortDebugString().substr(0, 120));
    Queue queue({});
    // Starts at 3 for the three single increments made after the merges. Three runs then give 3 *
    // 1048576 + 3 = 3145731, which must be exact although the sketch keeps only a sample.
    int64_t count = 3;
    for (const StatisticsProto& summary : merges) {
      ASSERT_EQ(queue.MergeSummarizedMetric(kCode, summary, nullptr), absl::OkStatus());
      count += summary.num_values();
    }
    for (const int64_t value : {1, 2, 3}) queue.IncrementSummarizedMetric(kCode, value, nullptr);

    const StatisticsProto exported =
        queue.summarized_metrics().at(KeyView{kCode, 0, nullptr}).ToProto().value();
    EXPECT_EQ(exported.num_values(), count);
    const auto& sketch =
        exported.kll_sketch().GetExtension(dist_proc::aggregation::kll_quantiles_state);
    EXPECT_LE(sketch.k(), 4096);
    EXPECT_LE(sketch.inv_eps(), 1000);
    EXPECT_LE(ValuesHeld(exported), 3 * 4096);
    // What the recorder writes, it reads.
    EXPECT_EQ(Queue({}).MergeSummarizedMetric(kCode, exported, nullptr), absl::OkStatus());
  }
}

int32_t KOf(const StatisticsProto& statistics) {
  return statistics.kll_sketch().GetExtension(dist_proc::aggregation::kll_quantiles_state).k();
}

// At a small k compactions make a sketch weigh far more than it counts, until its own reader
// refuses what it writes. Only a sketch of more than one level lowers an entry's k.
TEST_F(MetricsQueueTest, NoSummaryMakesAnEntryCoarserThanKSixteen) {
  const std::string two_levels =
      std::string("compactors { packed_values: '\\5' } ") + kLevelOfOneValue;
  // `new_k` is the k of an entry that the summary creates, `existing_k` that of an entry which
  // already held one value. For a refused summary `existing_k` is not read.
  struct Case {
    StatisticsProto summary;
    std::optional<int32_t> new_k;  // Absent if refused.
    int32_t existing_k;
  };
  // With two levels, 15 is refused and 16 accepted, which pins the limit. With a single value or
  // none, a smaller k is raised to 16 for a new entry and leaves an existing one at 4096.
  const Case kCases[] = {
      {Summary(2, 2, "k: 3 " + two_levels), std::nullopt, 0},
      {Summary(2, 2, "k: 15 " + two_levels), std::nullopt, 0},
      {Summary(2, 2, "k: 16 " + two_levels), 16, 16},
      {Summary(1, 1, std::string("k: 3 ") + kLevelOfOneValue), 16, 4096},
      {Summary(0, 0, "k: 3 " + EmptyLevels(2)), 16, 4096},
      {Summary(0, 0, "k: 0 inv_eps: 1"), 16, 4096},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.summary.ShortDebugString());
    Queue queue({});
    queue.IncrementSummarizedMetric(kCode, 3, nullptr);
    const std::string before =
        queue.summarized_metrics().at(KeyView{kCode, 0, nullptr}).ToProto()->DebugString();
    const absl::StatusCode expected =
        test.new_k.has_value() ? absl::StatusCode::kOk : absl::StatusCode::kInvalidArgument;
    EXPECT_EQ(queue.MergeSummarizedMetric(kCode + 1, test.summary, nullptr).code(), expected);
    EXPECT_EQ(queue.MergeSummarizedMetric(kCode, test.summary, nullptr).code(), expected);

    const auto& entries = queue.summarized_metrics();
    const StatisticsProto existing = entries.at(KeyView{kCode, 0, nullptr}).ToProto().value();
    // A refused summary made no entry for kCode + 1, so the lookup below would fail; the loop has
    // to move on here.
    if (!test.new_k.has_value()) {
      EXPECT_THAT(entries, SizeIs(1));
      EXPECT_EQ(existing.DebugString(), before);
      continue;
    }
    EXPECT_EQ(KOf(entries.at(KeyView{kCode + 1, 0, nullptr}).ToProto().value()), *test.new_k);
    EXPECT_EQ(KOf(existing), test.existing_k);
    EXPECT_EQ(existing.num_values(), 1 + test.summary.num_values());
  }
}

TEST_F(MetricsQueueTest, ASummaryThatWouldOverflowTheVarianceChangesNothing) {
  StatisticsProto summary = Summary(1, 1, kLevelOfOneValue);
  // One such variance fits in a double, but 1e308 + 1e308 exceeds its largest value of about
  // 1.8e308. The same summary is therefore accepted once and refused the second time.
  summary.set_scaled_variance(1e308);
  ASSERT_EQ(queue_.MergeSummarizedMetric(kCode, summary, nullptr), absl::OkStatus());
  const std::string before = Statistics().DebugString();
  EXPECT_EQ(queue_.MergeSummarizedMetric(kCode, summary, nullptr).code(),
            absl::StatusCode::kInvalidArgument);
  EXPECT_EQ(Statistics().DebugString(), before);
}

TEST_F(MetricsQueueTest, ASummaryOfNothingChangesNothingWhateverItsMean) {
  // With a count of zero the mean and variance are ignored. The same NaN mean is refused in a
  // summary that counts one value.
  StatisticsProto empty = Summary(0, 0, "");
  empty.set_mean(std::numeric_limits<double>::quiet_NaN());
  empty.set_scaled_variance(7);
  queue_.IncrementSummarizedMetric(kCode, 3, nullptr);
  const std::string before = Statistics().DebugString();
  EXPECT_TRUE(queue_.MergeSummarizedMetric(kCode, empty, nullptr).ok());
  EXPECT_EQ(Statistics().DebugString(), before);
}

TEST_F(MetricsQueueTest, ASummaryOverTheLevelLimitLeavesNoEntry) {
  // The count is 2^61 + 1: the sampled item weighs 2^61 and the single value adds 1. Count and
  // weight agree, so a mismatch cannot be the reason for the refusal.
  constexpr int64_t kCount = (int64_t{1} << 61) + 1;
  const StatisticsProto summary =
      Summary(kCount, kCount,
              std::string("sampler { sampled_item: '\\5' sampled_weight: 2305843009213693952 "
                          "log_capacity: 62 } ") +
                  kLevelOfOneValue);
  queue_.IncrementSummarizedMetric(kCode, 3, nullptr);
  for (const int64_t code : {kCode, kCode + 1}) {
    EXPECT_EQ(queue_.MergeSummarizedMetric(code, summary, nullptr).code(),
              absl::StatusCode::kOutOfRange);
  }
  // Unlike the refusals tested above, this one also removes the entry that existed, and the
  // recorded 3 with it. A caller cannot assume that every failed merge leaves the entry intact.
  EXPECT_THAT(queue_.summarized_metrics(), IsEmpty());
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
