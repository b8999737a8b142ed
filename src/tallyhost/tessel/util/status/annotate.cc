/*
 * Rebuilds a failure with another message, since a status's message can't be edited in place.
 * Annotate composes the text and WithMessage makes a new status, then carries over the payloads,
 * saved stacks and source locations in separate steps.
 */
#include "tessel/util/status/annotate.h"

#include <string>
#include <variant>

#include "absl/strings/cord.h"
#include "absl/strings/str_cat.h"
#include "tessel/util/status/error_space_payload.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/saved_stack.h"
#include "tessel/util/status/status_trace.h"

namespace util {

absl::Status Annotate(const absl::Status& status, std::string_view text) {
  if (status.ok() || text.empty()) return status;
  if (status.message().empty()) return WithMessage(status, text);
  return WithMessage(status, absl::StrCat(status.message(), "; ", text));
}

absl::Status WithMessage(const absl::Status& status, std::string_view message) {
  const ErrorSpace* space = CanonicalErrorSpace();
  int32_t code = status.raw_code();
  // A payload with code 0 is passed over, since it would turn the failure into OK.
  const ErrorSpaceAndCode stored = GetErrorSpaceAndCode(status);
  if (const auto* name = std::get_if<std::string>(&stored.space);
      name != nullptr && stored.code != 0) {
    space = FindErrorSpaceOrUnknown(*name);
    code = stored.code;
  }
  // The old canonical code is passed on, so the space doesn't map its code afresh. The empty
  // location adds no place to the trace.
  absl::Status result = MakeErrorSpaceStatus(space, code, message, status.code(), SourceLocation());
  CopyPayloads(status, result);
  CopySourceLocations(status, result);
  return result;
}

void CopyPayloads(const absl::Status& from, absl::Status& to) {
  from.ForEachPayload([&](std::string_view type_url, const absl::Cord& payload) {
    // `to` has its own error space by now; copying the old one could bring back an unregistered
    // name.
    if (type_url != kErrorSpaceUrl) to.SetPayload(type_url, payload);
  });
  // ForEachPayload doesn't visit saved stacks, so they need their own copy.
  CopySavedStacks(from, to);
}

}  // namespace util
