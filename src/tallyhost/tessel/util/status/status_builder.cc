/*
 * Turns a chain of builder calls into one status and at most one log line. The setters store their
 * choices in `rep_`, which is null for OK, so they test it first. Both conversions end in Finish,
 * which joins the text, logs if a line is due and extends the trace. Rate limits and verbosity are
 * kept for each call site in SiteTable, outside the builder, because every pass through the code
 * makes a new builder.
 */
#include "tessel/util/status/status_builder.h"

#include <string>

#include "absl/base/no_destructor.h"
#include "absl/base/thread_annotations.h"
#include "absl/container/node_hash_map.h"
#include "absl/log/internal/vlog_config.h"
#include "absl/log/log.h"
#include "absl/log/log_entry.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"
#include "absl/time/clock.h"
#include "base/examine_stack.h"
#include "tessel/util/status/annotate.h"
#include "tessel/util/status/status_text.h"
#include "tessel/util/status/status_trace.h"

namespace util {
namespace {

// The process's one table of a kind of value for each call site. Its entries never move or go away.
template <typename Value>
struct SiteTable {
  static SiteTable& Get() {
    static absl::NoDestructor<SiteTable> table;
    return *table;
  }

  // Finds the entry of `site`, building it from `initial` just the first time; without arguments a
  // count starts at 0. The key holds the address of the file name, not its text, so two copies of
  // one name get separate entries. The value may be used only while `mu` is held.
  template <typename... Args>
  Value& At(SourceLocation site, Args... initial) ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu) {
    return values.try_emplace({site.file, site.line}, initial...).first->second;
  }

  absl::Mutex mu;
  absl::node_hash_map<std::pair<const void*, uint32_t>, Value> values ABSL_GUARDED_BY(mu);
};

bool IsVerbosityOn(const char* file, int verbosity) {
  auto& table = SiteTable<absl::log_internal::VLogSite>::Get();
  absl::MutexLock lock(&table.mu);
  // No line is given, so call sites that share a file name share one entry. VLogSite keeps the
  // pointer to the name, so the name must live as long as the process.
  return table.At({.file = file}, file).IsEnabled(verbosity);
}

bool IsNthCall(SourceLocation site, uint32_t n) {
  auto& table = SiteTable<uint32_t>::Get();
  absl::MutexLock lock(&table.mu);
  const uint32_t earlier_calls = table.At(site)++;
  // With an `n` of 3, the counts 0, 3 and 6 pass, which are calls 1, 4 and 7. The test for 0 comes
  // first because a remainder by 0 is undefined.
  return n == 0 || earlier_calls % n == 0;
}

bool StartsNewPeriod(SourceLocation site, absl::Duration period) {
  const absl::Time now = absl::Now();
  auto& table = SiteTable<absl::Time>::Get();
  absl::MutexLock lock(&table.mu);
  // The epoch lies in the past, so the first call logs. With a period of 10 s and a line at second
  // 0, calls at 4 and 9 are silent and leave `next_line` alone; one at 12 logs and moves it to 22.
  absl::Time& next_line = table.At(site, absl::UnixEpoch());
  if (now < next_line) return false;
  next_line = now + period;
  return true;
}

}  // namespace

StatusBuilder& StatusBuilder::Log(absl::LogSeverity severity) {
  return SetLogging(LoggingMode::kLog, severity);
}

StatusBuilder& StatusBuilder::LogEveryN(absl::LogSeverity severity, uint32_t n) {
  if (rep_ != nullptr) rep_->n = n;
  return SetLogging(LoggingMode::kEveryN, severity);
}

StatusBuilder& StatusBuilder::LogEvery(absl::LogSeverity severity, absl::Duration period) {
  if (rep_ != nullptr) rep_->period = period;
  return SetLogging(LoggingMode::kEveryPeriod, severity);
}

StatusBuilder& StatusBuilder::VLog(int verbosity) {
  if (rep_ != nullptr) rep_->verbosity = verbosity;
  return SetLogging(LoggingMode::kVerbose, absl::LogSeverity::kInfo);
}

StatusBuilder& StatusBuilder::EmitStackTrace() {
  if (rep_ != nullptr) rep_->log_stack_trace = true;
  return *this;
}

StatusBuilder& StatusBuilder::AlsoOutputToSink(absl::LogSink* sink) { return SetSink(sink, true); }

StatusBuilder& StatusBuilder::OnlyOutputToSink(absl::LogSink* sink) { return SetSink(sink, false); }

StatusBuilder& StatusBuilder::SetAppend() {
  if (rep_ != nullptr) rep_->join_style = JoinStyle::kAppend;
  return *this;
}

StatusBuilder& StatusBuilder::SetPrepend() {
  if (rep_ != nullptr) rep_->join_style = JoinStyle::kPrepend;
  return *this;
}

StatusBuilder::operator absl::Status() && {
  if (rep_ == nullptr) return absl::OkStatus();
  // Finish still reads the text and settings in `rep_`, so the reset has to wait for it.
  // Afterwards the builder acts as one for OK.
  absl::Status status = Finish(std::move(rep_->status));
  rep_.reset();
  return status;
}

StatusBuilder::operator absl::Status() const& {
  return rep_ == nullptr ? absl::OkStatus() : Finish(rep_->status);
}

absl::Status StatusBuilder::JoinMessage(absl::Status status, std::string_view text,
                                        JoinStyle style) {
  if (text.empty()) return status;
  if (style == JoinStyle::kAnnotate) return Annotate(status, text);
  return WithMessage(status, style == JoinStyle::kAppend ? absl::StrCat(status.message(), text)
                                                         : absl::StrCat(text, status.message()));
}

StatusBuilder& StatusBuilder::SetLogging(LoggingMode mode, absl::LogSeverity severity) {
  if (rep_ != nullptr) {
    rep_->logging_mode = mode;
    rep_->severity = severity;
  }
  return *this;
}

StatusBuilder& StatusBuilder::SetSink(absl::LogSink* sink, bool log_to_default_sinks) {
  if (rep_ != nullptr) {
    rep_->sink = sink;
    rep_->log_to_default_sinks = log_to_default_sinks;
  }
  return *this;
}

std::ostream& StatusBuilder::Stream() {
  return rep_->stream ? *rep_->stream : rep_->stream.emplace();
}

absl::Status StatusBuilder::Finish(absl::Status status) const {
  if (rep_->stream) status = JoinMessage(std::move(status), rep_->stream->view(), rep_->join_style);
  // Logging comes before the trace grows, because the log line already shows this place as its own
  // file and line.
  ConditionallyLog(status);
  return StatusWithSourceLocation(std::move(status), location_);
}

// Not a mere query: the two rate-limited modes update the site's record, so a second call for one
// conversion would use up a turn.
bool StatusBuilder::IsLogLineDue() const {
  switch (rep_->logging_mode) {
    case LoggingMode::kNone:
      break;
    case LoggingMode::kLog:
      return true;
    case LoggingMode::kVerbose:
      return IsVerbosityOn(location_.file, rep_->verbosity);
    case LoggingMode::kEveryN:
      return IsNthCall(location_, rep_->n);
    case LoggingMode::kEveryPeriod:
      return StartsNewPeriod(location_, rep_->period);
  }
  return false;
}

void StatusBuilder::ConditionallyLog(const absl::Status& status) const {
  if (!IsLogLineDue()) return;
  std::string text = FullStatusText(status);
  if (rep_->log_stack_trace) absl::StrAppend(&text, "\n", base::CurrentStackTraceString());

  const auto& [file, line] = location_;
  // A verbosity may be left over from an earlier call, as in `.VLog(2).Log(kError)`, and must not
  // mark the line of another mode.
  const int verbosity = rep_->logging_mode == LoggingMode::kVerbose
                            ? rep_->verbosity
                            : absl::LogEntry::kNoVerbosityLevel;
  // LEVEL brings a severity that is out of range to INFO or ERROR.
#define STATUS_LOG \
  LOG(LEVEL(rep_->severity)).AtLocation(file, static_cast<int>(line)).WithVerbosity(verbosity)
  // A null sink does not reach ToSinkAlso or ToSinkOnly. After OnlyOutputToSink(nullptr) no LOG
  // statement runs, so even kFatal does not end the process.
  if (rep_->sink == nullptr) {
    if (rep_->log_to_default_sinks) STATUS_LOG << text;
  } else if (rep_->log_to_default_sinks) {
    STATUS_LOG.ToSinkAlso(rep_->sink) << text;
  } else {
    STATUS_LOG.ToSinkOnly(rep_->sink) << text;
  }
#undef STATUS_LOG
}

}  // namespace util
