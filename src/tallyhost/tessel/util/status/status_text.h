#pragma once

#include <string>

#include "absl/status/status.h"

namespace util {

// Returns the form of a status that belongs in a log line: code, message and payloads, followed by
// the source-location trace and any saved stacks. Streaming a status gives this form too, whereas
// absl::Status::ToString() stops after the payloads.
std::string FullStatusText(const absl::Status& status);

}  // namespace util
