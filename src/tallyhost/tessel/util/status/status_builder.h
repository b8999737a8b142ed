#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#include "absl/base/log_severity.h"
#include "absl/log/log_sink.h"
#include "absl/status/status.h"
#include "absl/time/time.h"
#include "tessel/util/status/source_location.h"

namespace util {

// Adds context to a failure on its way up, and logs it on request:
//
//   return util::StatusBuilder(status).Log(absl::LogSeverity::kError) << "in account " << id;
//
// All the work happens in the conversion to a status, which joins the streamed text to the message,
// logs the result, and then appends the builder's place to the source-location trace. A builder
// that is never converted does nothing. A builder for OK allocates nothing, ignores every call and
// converts to OK. One thread at a time may use a builder.
class [[nodiscard]] StatusBuilder {
 public:
  explicit StatusBuilder(absl::Status status, SourceLocation location = SourceLocation::Current())
      : location_(location),
        rep_(status.ok() ? nullptr : std::make_unique<Rep>(std::move(status))) {}

  // Of these four, the last call counts. Each place in the source has its own count and period, and
  // logs the first time. An `n` of 0 logs every time.
  StatusBuilder& Log(absl::LogSeverity severity);
  StatusBuilder& LogEveryN(absl::LogSeverity severity, uint32_t n);
  StatusBuilder& LogEvery(absl::LogSeverity severity, absl::Duration period);
  StatusBuilder& VLog(int verbosity);

  // Adds the current stack to the log line.
  StatusBuilder& EmitStackTrace();

  // Sends the log line to `sink` as well as, or in place of, the usual destinations. The sink must
  // outlive the conversion.
  StatusBuilder& AlsoOutputToSink(absl::LogSink* sink);
  StatusBuilder& OnlyOutputToSink(absl::LogSink* sink);

  // By default the streamed text follows the message after "; ". These put it directly after or
  // directly before the message.
  StatusBuilder& SetAppend();
  StatusBuilder& SetPrepend();

  template <typename T>
  StatusBuilder& operator<<(const T& value) {
    if (rep_ != nullptr) Stream() << value;
    return *this;
  }

  // Consumes the builder.
  operator absl::Status() &&;
  // Leaves the builder usable.
  operator absl::Status() const&;

  // Converts the builder for the sake of its log line and drops the result.
  void IgnoreError() const { absl::Status(*this).IgnoreError(); }

 private:
  enum class LoggingMode { kNone, kLog, kVerbose, kEveryN, kEveryPeriod };
  enum class JoinStyle { kAnnotate, kAppend, kPrepend };

  struct Rep {
    explicit Rep(absl::Status failure) : status(std::move(failure)) {}

    absl::Status status;
    LoggingMode logging_mode = LoggingMode::kNone;
    absl::LogSeverity severity = absl::LogSeverity::kInfo;
    int verbosity = 0;
    uint32_t n = 1;
    absl::Duration period;
    std::optional<std::ostringstream> stream;
    absl::LogSink* sink = nullptr;
    JoinStyle join_style = JoinStyle::kAnnotate;
    bool log_stack_trace = false;
    bool log_to_default_sinks = true;
  };

  static absl::Status JoinMessage(absl::Status status, std::string_view text, JoinStyle style);

  StatusBuilder& SetLogging(LoggingMode mode, absl::LogSeverity severity);
  StatusBuilder& SetSink(absl::LogSink* sink, bool log_to_default_sinks);
  std::ostream& Stream();
  absl::Status Finish(absl::Status status) const;
  bool IsLogLineDue() const;
  void ConditionallyLog(const absl::Status& status) const;

  SourceLocation location_;
  std::unique_ptr<Rep> rep_;  // Null for OK.
};

}  // namespace util
