// Hands one input to a recorder as every kind of message that a host can pass, then exports it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "absl/log/check.h"
#include "clock/fake_clock.h"
#include "logging/delegate/arguments.h"
#include "logging/sablewick_record_manager.h"
#include "logging/sablewick_recorder.h"
#include "metricsrecorder/default_histograms.h"
#include "qtl/debug_text.h"

namespace sablewick::logging {
namespace {

// Whatever the recorder has accepted, the collector must be able to read.
class CheckingTransport : public TransportInterface {
 public:
  explicit CheckingTransport(int& record_count) : record_count_(record_count) {}

  absl::Status Send(std::string_view bytes, metricsrecorder::ExportOptions) override {
    SablewickRecordBatch batch;
    CHECK(batch.ParseFromArray(bytes.data(), bytes.size()));
    qtl::DebugText(batch);
    for (const auto& record : batch.records()) record_count_ += record.event_code() >= 100;
    return absl::OkStatus();
  }

  absl::Status SendNow(std::string_view bytes, metricsrecorder::ExportOptions options) override {
    return Send(bytes, std::move(options));
  }

 private:
  int& record_count_;
};

// Returns how many records this must give. Calls with equal details fold into one.
int RecordTwice(const RecordDetails& details, SablewickRecorder& recorder) {
  for (int i = 0; i < 2; ++i) {
    recorder.AddInstantEventWithMetric(100, i, &details);
    recorder.IncrementHighFrequencyDescriptorEvent(101, 0, &details, 1);
    recorder.IncrementSummarizedMetric(102, i, &details);
    recorder.IncrementHistogramMetric(EMULATOR_FRAME_TIME, i, &details);
  }
  // A summary of no values gives no record.
  const bool merged = recorder.MergeSummarizedMetric(103, details);
  return merged && details.statistics().num_values() > 0 ? 6 : 5;
}

void Fuzz(const uint8_t* data, int32_t size) {
  brisant::FakeClock clock;
  int expected = 0;
  int exported = 0;
  SablewickRecorder recorder(std::make_unique<SablewickRecordManager>(),
                             std::make_unique<MetricsQueue>(metricsrecorder::DefaultHistograms()),
                             std::make_unique<CheckingTransport>(exported), &clock, &clock);
  if (RecordDetails details; delegate::Parse(data, size, details)) {
    expected = RecordTwice(details, recorder);
  }
  if (SessionInvariants invariants; delegate::Parse(data, size, invariants)) {
    recorder.MergeSessionInvariants(invariants);
  }
  if (GlobalState state; delegate::Parse(data, size, state)) recorder.MergeGlobalState(state);
  recorder.Shutdown();
  CHECK_EQ(exported, expected);
}

}  // namespace
}  // namespace sablewick::logging

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sablewick::logging::Fuzz(data, static_cast<int32_t>(size));
  return 0;
}
