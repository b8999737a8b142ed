#pragma once

#include <string_view>

namespace util {

inline constexpr std::string_view kErrorSpaceUrl = "type.googleapis.com/util.ErrorSpacePayload";
inline constexpr std::string_view kMessageSetUrl = "type.googleapis.com/util.MessageSetPayload";

// What is stored under these two keys is not a payload to callers: see hidden_payloads.cc.
inline constexpr std::string_view kSourceLocationTraceKey = "SourceLocationTrace";
inline constexpr std::string_view kStackTraceKey = "AbslStatusStackTracePayload";

}  // namespace util
