#pragma once

#include <string_view>

#include "absl/status/status.h"

namespace util {

// Returns `status` with `text` after its message and "; ", or with `text` alone if it had none.
absl::Status Annotate(const absl::Status& status, std::string_view text);

// Returns `status` with another message. Its code, payloads and trace stay; an error space that is
// not registered becomes the unknown space. OK stays OK, and a failure stays a failure.
absl::Status WithMessage(const absl::Status& status, std::string_view message);

// Sets every payload of `from` but its error space on `to`, and hands on its saved stacks.
void CopyPayloads(const absl::Status& from, absl::Status& to);

}  // namespace util
