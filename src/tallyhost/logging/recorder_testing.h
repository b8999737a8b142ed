#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "absl/log/check.h"
#include "absl/strings/str_cat.h"
#include "base/log_recorder.h"
#include "clock/fake_clock.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "logging/sablewick_record_manager.h"
#include "logging/sablewick_recorder.h"
#include "metricsrecorder/default_histograms.h"
#include "metricsrecorder/tarnwell_transport.h"

// Fixtures for the recorder's tests.

namespace sablewick::logging {

inline constexpr int64_t kFrameTime = 10008;  // A code that has a histogram.

template <typename Message>
Message FromText(const std::string& text) {
  Message message;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

inline std::unique_ptr<MetricsQueue> NewQueue() {
  return std::make_unique<MetricsQueue>(metricsrecorder::DefaultHistograms());
}

// One line for each record: its code and its details, without a quantile sketch.
inline std::vector<std::string> Records(SablewickRecordBatch batch) {
  std::vector<std::string> lines;
  for (auto& record : *batch.mutable_records()) {
    std::string& line = lines.emplace_back(absl::StrCat(record.event_code()));
    if (!record.has_event_details()) continue;
    RecordDetails& details = *record.mutable_event_details();
    if (details.has_statistics()) details.mutable_statistics()->clear_kll_sketch();
    absl::StrAppend(&line, " ", details.ShortDebugString());
  }
  return lines;
}

inline std::string Timing(const SablewickRecordBatch& batch, int index) {
  return batch.records().at(index).client_timing_info().ShortDebugString();
}

// Collects what is logged while it exists.
class LogLines {
 public:
  // Returns the lines since the last call, each as its severity's letter, a blank and its text,
  // without its place or a status's trace.
  std::vector<std::string> Take() {
    std::vector<std::string> lines = recorder_.Take();
    for (std::string& line : lines) {
      line = line.substr(0, line.find('\n')).erase(1, line.find("] "));
    }
    return lines;
  }

 private:
  base::ScopedLogRecorder recorder_;
};

struct Sent {
  int transport;  // In the order of creation: the primary one is 0, and account n has n + 1.
  bool now;
  std::string token;
  SablewickRecordBatch batch;
  metricsrecorder::ExportOptions options;
};

// Hands whatever it is given to a callback, whose result it returns.
class RecordingTransport : public metricsrecorder::TarnwellTransport {
 public:
  RecordingTransport(int number, std::function<absl::Status(Sent)> on_send)
      : TarnwellTransport(nullptr, nullptr, [](auto) { return nullptr; }),
        number_(number),
        on_send_(std::move(on_send)) {}

  absl::Status Send(std::string_view batch, metricsrecorder::ExportOptions options) override {
    return Record(/*now=*/false, batch, std::move(options));
  }
  absl::Status SendNow(std::string_view batch, metricsrecorder::ExportOptions options) override {
    return Record(/*now=*/true, batch, std::move(options));
  }
  void SetAuthToken(std::string_view token) override { token_ = token; }

 private:
  absl::Status Record(bool now, std::string_view bytes, metricsrecorder::ExportOptions options) {
    SablewickRecordBatch batch;
    CHECK(batch.ParseFromArray(bytes.data(), bytes.size()));
    return on_send_({number_, now, token_, std::move(batch), std::move(options)});
  }

  const int number_;
  const std::function<absl::Status(Sent)> on_send_;
  std::string token_;
};

// A recorder on a fake clock whose transports keep what they are given. The recorder's export mutex
// and the clock order the accesses to `sent_`.
class RecorderTest : public testing::Test {
 protected:
  ~RecorderTest() override { on_send_ = nullptr; }

  // Lets the export thread run one periodic export, and returns what was sent since the last call.
  std::vector<Sent> Tick() {
    clock_.WaitForWaiters(1);
    clock_.Advance(SablewickRecorder::kExportPeriod);
    clock_.WaitForWaiters(1);
    return TakeSent();
  }

  // The same, where that is exactly one batch.
  SablewickRecordBatch NextBatch() {
    std::vector<Sent> sent = Tick();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? SablewickRecordBatch() : sent.front().batch;
  }

  std::vector<Sent> TakeSent() { return std::exchange(sent_, {}); }

  std::unique_ptr<TransportInterface> NewTransport() {
    return std::make_unique<RecordingTransport>(transport_count_++, [this](Sent sent) {
      sent_.push_back(std::move(sent));
      return on_send_ ? on_send_(sent_.back()) : absl::OkStatus();
    });
  }

  brisant::FakeClock clock_{absl::FromUnixSeconds(1000)};
  LogLines log_;
  int transport_count_ = 0;
  std::vector<Sent> sent_;
  std::function<absl::Status(const Sent&)> on_send_;
  SablewickRecorder recorder_{std::make_unique<SablewickRecordManager>(), NewQueue,
                              [this] { return NewTransport(); }, &clock_, &clock_};
};

// The same, after the export that takes the event of the recorder's creation away.
class IdleRecorderTest : public RecorderTest {
 protected:
  IdleRecorderTest() { Tick(); }
};

}  // namespace sablewick::logging
