#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "absl/status/status.h"
#include "absl/strings/cord.h"
#include "tessel/util/status/error_space.h"
#include "tessel/util/status/source_location.h"

// A status outside the canonical space names its space and code in a payload.

namespace util {

struct NamedErrorCode {
  std::string space_name;
  int32_t code;
};

struct ErrorSpaceAndCode {
  // A name from a payload has not been looked up.
  std::variant<const ErrorSpace*, std::string> space;
  int32_t code;
};

// Code 0 gives OK. Any other gives a failure with the `canonical` code, by default the one that the
// space maps it to. As Abseil has no failure with the code OK, UNKNOWN takes the place of that.
absl::Status MakeErrorSpaceStatus(const ErrorSpace* space, int32_t code, std::string_view message,
                                  std::optional<absl::StatusCode> canonical = std::nullopt,
                                  SourceLocation location = SourceLocation::Current());

// A status without a readable payload is in the canonical space, with its raw code.
ErrorSpaceAndCode GetErrorSpaceAndCode(const absl::Status& status);

// Adds or replaces the payload. Does nothing for OK or for the canonical space.
void SetErrorSpacePayload(const ErrorSpace* space, int32_t code, absl::Status& status);

// Fails unless the bytes are codes and names only, at least one of each. The last of each counts.
std::optional<NamedErrorCode> ParseErrorSpacePayload(absl::Cord payload);

}  // namespace util
