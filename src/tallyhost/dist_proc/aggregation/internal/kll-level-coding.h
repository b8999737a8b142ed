#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "absl/status/status.h"
#include "absl/types/span.h"
#include "dist_proc/aggregation/proto/kll-quantiles.pb.h"

// The forms in which a serialized sketch holds a level. Encoders take the values in ascending
// order. Decoders take any bytes and replace `values`, which they leave empty if they fail.

namespace dist_proc::aggregation::internal {

using NonPackableValues = KllQuantilesStateProto::Compactor::NonPackableValues;

// A single value is the varint of its two's complement, and fills its bytes exactly.
std::string EncodeValue(int64_t value);
std::optional<int64_t> DecodeValue(std::string_view bytes);

// One byte string for each value.
NonPackableValues EncodeNonPackable(absl::Span<const int64_t> values);
bool DecodeNonPackable(const NonPackableValues& encoded, std::vector<int64_t>& values);

// The values back to back.
std::string EncodePacked(absl::Span<const int64_t> values);
bool DecodePacked(std::string_view bytes, std::vector<int64_t>& values);

// The first value, then each one's distance from the one before. The values must ascend.
std::string EncodeDiff(absl::Span<const int64_t> values);
bool DecodeDiff(std::string_view bytes, std::vector<int64_t>& values);

// The first value, which counts as a run of one, then a code unit for each run of equal values. The
// two low bits of a unit's varint say how the run differs from the one before:
//
//   0: the other bits are the step in value, and a second varint is the change in length
//   1: the value is one higher, and the other bits are the change in length
//   2: the other bits are the step in value, and the length is the same
//
// Changes in length are zigzag coded. Only values that SuitRunLength may be encoded. Decoding fails
// with INVALID_ARGUMENT, also for a run longer than `run_limit`, which SuitRunLength therefore
// refuses too.
bool SuitRunLength(absl::Span<const int64_t> values, int64_t run_limit);
std::string EncodeRunLength(absl::Span<const int64_t> values);
absl::Status DecodeRunLength(std::string_view bytes, int64_t run_limit,
                             std::vector<int64_t>& values);

// Both return, without allocating, at least as many values as a decoder would produce before it
// succeeds or fails, and exactly as many if it succeeds.
int64_t CountVarints(std::string_view bytes);
int64_t CountRunLength(std::string_view bytes, int64_t run_limit);

}  // namespace dist_proc::aggregation::internal
