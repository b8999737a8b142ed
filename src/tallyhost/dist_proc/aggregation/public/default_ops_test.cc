/*
 * Pins down one hash, the wrapping of int64 arithmetic and the reading of back-to-back varints.
 */
#include "dist_proc/aggregation/public/default_ops.h"

#include <limits>

#include "google/protobuf/io/zero_copy_stream_impl_lite.h"
#include "gtest/gtest.h"

namespace dist_proc::aggregation {
namespace {

TEST(DefaultOps, HashIsStable) {
  EXPECT_EQ(DefaultOps().Hash(0x0123456789ABCDEF), 0x4F03A105E1EB9A82u);
}

TEST(DefaultOps, ArithmeticWraps) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const DefaultOps ops;
  int64_t out = 0;
  // kMax - kMin is 2^64 - 1, which wraps to -1.
  ops.Difference(kMin, kMax, out);
  EXPECT_EQ(out, -1);
  ops.Sum(kMin, -1, out);
  EXPECT_EQ(out, kMax);
  ops.MultiplyBy(2, out);
  EXPECT_EQ(out, -2);
  // Adds 4 * kMax, which wraps to -4, to the -2 from before.
  ops.AddScaled(kMax, 4, out);
  EXPECT_EQ(out, -6);
  ops.SubtractFrom(kMax, out);
  EXPECT_EQ(out, kMax - 4);
}

TEST(DefaultOps, ReadsOneValueFromTheStartOfAStream) {
  const DefaultOps ops;
  std::string bytes;
  {
    // Both streams must be destroyed before `bytes` is read, since the coded stream settles its
    // buffer with the sink on destruction.
    google::protobuf::io::StringOutputStream sink(&bytes);
    google::protobuf::io::CodedOutputStream stream(&sink);
    ops.SerializeToStream(-2, stream);
    ops.SerializeToStream(7, stream);
  }
  int64_t value = 0;
  EXPECT_EQ(ops.Deserialize(bytes, value), 10);
  EXPECT_EQ(value, -2);
  // -2 takes ten bytes, so nine end within it.
  EXPECT_EQ(ops.Deserialize(bytes.substr(0, 9), value), -1);
}

}  // namespace
}  // namespace dist_proc::aggregation
