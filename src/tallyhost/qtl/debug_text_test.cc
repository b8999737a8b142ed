/*
 * Checks that DebugText hides a marked field, both directly and inside an Any, and leaves its
 * neighbor readable.
 */
#include "qtl/debug_text.h"

#include "gmock/gmock.h"
#include "google/protobuf/any.pb.h"
#include "gtest/gtest.h"
#include "wireless/torvik/lumen/lumenlog/proto/compliance.pb.h"

namespace qtl {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::wireless_torvik_lumen_lumenlog::ComplianceData;

ComplianceData WithToken() {
  ComplianceData data;
  data.mutable_signed_out_state()->set_muffinet_token("secret");
  // The byte 0xFF is not valid UTF-8 and shows as its octal escape, 377.
  data.mutable_signed_out_state()->set_rollout_bucket("b\xFF");
  return data;
}

TEST(DebugText, HidesTheMarkedFieldAndNoOther) {
  EXPECT_EQ(DebugText(WithToken()), R"(signed_out_state {
  muffinet_token: [REDACTED]
  rollout_bucket: "b\377"
}
)");
}

TEST(DebugText, HidesInsideAnAny) {
  google::protobuf::Any any;
  any.PackFrom(WithToken());
  EXPECT_THAT(DebugText(any), HasSubstr("muffinet_token: [REDACTED]"));
  // An Any left unexpanded would show its packed bytes, the token readable among them.
  EXPECT_THAT(DebugText(any), Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace qtl
