#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "absl/strings/cord.h"

namespace util {

// Returns an error-space payload as "space::code", and a message of a linked-in type as one line of
// text format. Returns nothing for any other bytes, which Abseil then prints escaped. Installed at
// load as Abseil's payload printer.
std::optional<std::string> PrintStatusPayload(std::string_view type_url, const absl::Cord& payload);

}  // namespace util
