/*
 * Checks payload text through Status::ToString, so a pass also shows that the printer was
 * installed at load.
 */
#include "tessel/util/status/payload_printer.h"

#include "absl/status/status.h"
#include "gtest/gtest.h"
#include "proto2/bridge/message_set.pb.h"
#include "quarrow/rpc/status.pb.h"
#include "tessel/util/status/payload_keys.h"
#include "util/task/status.pb.h"

namespace util {
namespace {

TEST(PayloadPrinter, PrintsWhatItCanReadAndLeavesTheRestEscaped) {
  StatusProto inner;
  inner.set_code(4);
  proto2::bridge::MessageSet set;
  *set.MutableExtension(StatusProto::message_set_extension) = inner;
  // Packs a message inside an Any, to see that the nested one is expanded rather than printed as
  // bytes.
  quarrow::rpc::Status outer;
  outer.add_details()->PackFrom(inner);

  // Escaped text is expected where the printer declines: bytes cut off after a tag, a URL without
  // a slash even though its bytes would parse, and an empty type name.
  const struct {
    std::string_view url;
    std::string bytes;
    std::string text;
  } cases[] = {
      {kErrorSpaceUrl, "\x08\x07\x12\x01x", "UnknownErrorSpace::UNKNOWN (code=7)"},
      {kErrorSpaceUrl, "\x08\x05\x12\x07generic", "generic::not_found"},
      {kErrorSpaceUrl, "\x08", "\\x08"},
      {kMessageSetUrl, set.SerializeAsString(), "[util.StatusProto] { code: 4 }"},
      {"a/b/quarrow.rpc.Status", outer.SerializeAsString(),
       "details { [type.googleapis.com/util.StatusProto] { code: 4 } }"},
      {"a/util.StatusProto", "\x08", "\\x08"},
      {"util.StatusProto", "\x08\x04", "\\x08\\x04"},
      {"a/", "\x08\x04", "\\x08\\x04"},
  };
  for (const auto& [url, bytes, text] : cases) {
    absl::Status status = absl::AbortedError("m");
    status.SetPayload(url, absl::Cord(bytes));
    EXPECT_EQ(status.ToString(), "ABORTED: m [" + std::string(url) + "='" + text + "']");
  }
}

}  // namespace
}  // namespace util
