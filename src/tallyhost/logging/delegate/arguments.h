#pragma once

#include <cstdint>

#include "absl/container/inlined_vector.h"
#include "google/protobuf/message.h"
#include "logging/recorder_types.h"

// Reads the texts and messages that the C interface is given.

namespace sablewick::logging::delegate {

inline const char* OrEmpty(const char* text) { return text == nullptr ? "" : text; }

// Returns false, silently, for malformed bytes, a negative size, or null with a size other than 0.
bool Parse(const void* data, int32_t size, google::protobuf::Message& message);

// The same, but a failure is logged with the name of the message's type.
bool ParseOrLog(const void* data, int32_t size, google::protobuf::Message& message);

// Details that hold only package details, as their deterministic serialization, written without
// building a message. The first sets only the name, the second all three fields. A null text is set
// as the empty one.
using SerializedDetails = absl::InlinedVector<char, 128>;
SerializedDetails SerializePackageNameDetails(const char* package_name);
SerializedDetails SerializePackageDetails(const char* package_name, const char* version_string,
                                          int32_t version_code);

}  // namespace sablewick::logging::delegate
