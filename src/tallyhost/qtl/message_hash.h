#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "google/protobuf/message_lite.h"

// Functors for containers keyed by a message's content, that is by its deterministic serialization.
// Both refresh the messages' cached sizes. They also take that serialization in place of a message,
// with the same results as for the message.

namespace qtl {

// The value is stable within one process only. Needs no heap memory of its own.
struct MessageHash {
  uint64_t operator()(const google::protobuf::MessageLite& message) const;
  uint64_t operator()(std::string_view serialized) const;
};

// Needs no heap memory of its own for messages of up to 512 bytes, or up to 1024 bytes when one is
// given serialized.
struct MessageEquals {
  bool operator()(const google::protobuf::MessageLite& a,
                  const google::protobuf::MessageLite& b) const;
  bool operator()(const google::protobuf::MessageLite& a, std::string_view serialized_b) const;
};

// The deterministic serialization that both functors work on.
std::string Serialize(const google::protobuf::MessageLite& message);

}  // namespace qtl
