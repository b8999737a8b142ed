#pragma once

#include <string>
#include <utility>
#include <vector>

#include "absl/base/thread_annotations.h"
#include "absl/log/log_entry.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"

namespace base {

// For tests: keeps the log lines sent to it, each as "ERROR file.cc:12] message". Thread-safe.
class LogRecorder : public absl::LogSink {
 public:
  void Send(const absl::LogEntry& entry) override {
    absl::MutexLock lock(&mu_);
    lines_.push_back(absl::StrCat(absl::LogSeverityName(entry.log_severity()), " ",
                                  entry.source_basename(), ":", entry.source_line(), "] ",
                                  entry.text_message()));
  }

  // Returns the lines since the last call.
  std::vector<std::string> Take() {
    absl::MutexLock lock(&mu_);
    return std::exchange(lines_, {});
  }

 private:
  absl::Mutex mu_;
  std::vector<std::string> lines_ ABSL_GUARDED_BY(mu_);
};

// Receives every log line of the process while it exists.
class ScopedLogRecorder final : public LogRecorder {
 public:
  ScopedLogRecorder() { absl::AddLogSink(this); }
  ~ScopedLogRecorder() override { absl::RemoveLogSink(this); }
};

}  // namespace base
