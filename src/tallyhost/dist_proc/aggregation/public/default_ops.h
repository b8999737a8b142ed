#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dist_proc/aggregation/internal/built_in_numeric_ops.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "google/protobuf/io/coded_stream.h"

namespace dist_proc::aggregation {

// Adds serialization and hashing. A value's bytes are the varint of its two's complement.
class BaseDefaultOps : public internal::BuiltInNumericOpsBase {
 public:
  bool CanSerializeToString() const override { return true; }
  void SerializeToString(const T& value, std::string& bytes) const override;

  bool CanSerializeToStream() const override { return true; }
  void SerializeToStream(const T& value,
                         google::protobuf::io::CodedOutputStream& stream) const override;
  int Deserialize(std::string_view bytes, T& value) const override;

  bool IsPackable() const override { return true; }

  bool CanHash() const override { return true; }
  uint64_t Hash(const T& a) const override;
};

// The operations on int64 values. Keeps no state.
class DefaultOps final : public BaseDefaultOps {
 public:
  void GetValueType(int32_t& out) const override { out = DefaultOpsType::INT64; }
};

}  // namespace dist_proc::aggregation
