#pragma once

#include <cstdint>

#include "google/protobuf/message_lite.h"

// Functors for containers keyed by a message's content, that is by its deterministic serialization.
// Both refresh the messages' cached sizes.

namespace qtl {

// The value is stable within one process only. Needs no heap memory of its own.
struct MessageHash {
  uint64_t operator()(const google::protobuf::MessageLite& message) const;
};

// Needs no heap memory of its own for messages of up to 512 bytes.
struct MessageEquals {
  bool operator()(const google::protobuf::MessageLite& a,
                  const google::protobuf::MessageLite& b) const;
};

}  // namespace qtl
