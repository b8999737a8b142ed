#pragma once

#include <string>

#include "google/protobuf/message.h"

namespace qtl {

// Returns `message` in the multi-line text format, as `DebugString` does, except that every field
// marked `(qtl.redacted) = true`, at any depth, shows [REDACTED] in place of its value. Use it
// wherever a message is shown to a person. Thread-safe.
std::string DebugText(const google::protobuf::Message& message);

}  // namespace qtl
