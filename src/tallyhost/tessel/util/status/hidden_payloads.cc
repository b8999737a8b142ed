// absl::Status has no room for a source-location trace or a saved stack, so both are stored among
// its payloads. Abseil would then list, print and compare them like any other payload, and has no
// hook to prevent it. The linker therefore sends the three functions that do so through this file
// (--wrap; CMakeLists.txt looks up their symbols), which hands Abseil's own the real payloads only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "absl/functional/function_ref.h"
#include "absl/hash/hash.h"
#include "absl/status/status.h"
#include "absl/strings/cord.h"
#include "absl/strings/str_cat.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/saved_stack.h"

namespace util::hidden_payloads {

using ::absl::status_internal::StatusRep;
using Visitor = absl::FunctionRef<void(std::string_view, const absl::Cord&)>;

// Each pair stands for a member function of StatusRep, whose object is the first argument.
void AbseilForEachPayload(const StatusRep&, Visitor) asm("__real_" STATUS_FOR_EACH_PAYLOAD);
void ForEachPayload(const StatusRep&, Visitor) asm("__wrap_" STATUS_FOR_EACH_PAYLOAD);
std::string AbseilToString(const StatusRep&,
                           absl::StatusToStringMode) asm("__real_" STATUS_TO_STRING);
std::string ToString(const StatusRep&, absl::StatusToStringMode) asm("__wrap_" STATUS_TO_STRING);
bool AbseilEquals(const StatusRep&, const StatusRep&) asm("__real_" STATUS_EQUALS);
bool Equals(const StatusRep&, const StatusRep&) asm("__wrap_" STATUS_EQUALS);

namespace {

StatusRep WithoutHiddenPayloads(const StatusRep& rep) {
  auto payloads = std::make_unique<absl::status_internal::Payloads>();
  ForEachPayload(rep, [&](std::string_view key, const absl::Cord& payload) {
    payloads->push_back({std::string(key), payload});
  });
  return {rep.code(), rep.message(), std::move(payloads)};
}

// The blank comes and goes between processes so that nobody relies on the exact text.
std::string_view TraceHeading() {
  return absl::HashOf(&TraceHeading) % 2 == 0 ? "\n=== Source Location Trace: ===\n"
                                              : "\n=== Source Location Trace: === \n";
}

}  // namespace

void ForEachPayload(const StatusRep& rep, Visitor visitor) {
  AbseilForEachPayload(rep, [&](std::string_view key, const absl::Cord& payload) {
    if (key != kSourceLocationTraceKey && key != kStackTraceKey) visitor(key, payload);
  });
}

std::string ToString(const StatusRep& rep, absl::StatusToStringMode mode) {
  std::string text = AbseilToString(WithoutHiddenPayloads(rep), mode);
  if (mode != absl::StatusToStringMode::kWithEverything) return text;
  if (const std::optional<absl::Cord> trace = rep.GetPayload(kSourceLocationTraceKey)) {
    absl::StrAppend(&text, TraceHeading(), std::string(*trace));
  }
  if (const std::optional<absl::Cord> stacks = rep.GetPayload(kStackTraceKey)) {
    text += SavedStacksText(*stacks);
  }
  return text;
}

bool Equals(const StatusRep& a, const StatusRep& b) {
  return AbseilEquals(WithoutHiddenPayloads(a), WithoutHiddenPayloads(b));
}

}  // namespace util::hidden_payloads
