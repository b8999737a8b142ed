/*
 * Keeps the trace as text in a payload of the status, which is how it travels with copies. Adding
 * a place and copying a trace both go through AppendToTrace, which reads the payload, lengthens it
 * and stores it again, or leaves alone a status that cannot carry one.
 */
#include "tessel/util/status/status_trace.h"

#include <string_view>
#include <utility>

#include "absl/strings/cord.h"
#include "absl/strings/str_cat.h"
#include "tessel/util/status/payload_keys.h"

namespace util {
namespace {

// A moved-from status is a code alone, and storing anything in it would cost it this message.
constexpr std::string_view kMovedFromMessage = "Status accessed after move.";

bool CanCarryTrace(const absl::Status& status) {
  if (!status.message().empty()) return status.message() != kMovedFromMessage;
  bool has_payload = status.GetPayload(kStackTraceKey).has_value();
  status.ForEachPayload([&](std::string_view, const absl::Cord&) { has_payload = true; });
  return has_payload;
}

void AppendToTrace(absl::Status& status, std::string_view lines) {
  // The test for empty text keeps CopySourceLocations from storing an empty trace when `from` has
  // none. An OK status has neither message nor payload, so it is turned away here too.
  if (lines.empty() || !CanCarryTrace(status)) return;
  absl::Cord trace = status.GetPayload(kSourceLocationTraceKey).value_or(absl::Cord());
  trace.Append(lines);
  status.SetPayload(kSourceLocationTraceKey, std::move(trace));
}

}  // namespace

void AddSourceLocation(absl::Status& status, SourceLocation location) {
  if (status.ok() || *location.file == '\0') return;
  AppendToTrace(status, absl::StrCat(location.file, ":", location.line, "\n"));
}

absl::Status StatusWithSourceLocation(absl::Status status, SourceLocation location) {
  AddSourceLocation(status, location);
  return status;
}

std::string SourceLocationTrace(const absl::Status& status) {
  return std::string(status.GetPayload(kSourceLocationTraceKey).value_or(absl::Cord()));
}

void CopySourceLocations(const absl::Status& from, absl::Status& to) {
  AppendToTrace(to, SourceLocationTrace(from));
}

}  // namespace util
