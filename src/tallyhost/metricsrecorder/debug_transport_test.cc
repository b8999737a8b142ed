/*
 * Captures what the debug transport writes to the standard streams and compares it with the exact
 * expected text. A shared helper sends every batch through both Send and SendNow, so each case
 * covers both and also checks that nothing reaches standard error.
 */
#include "metricsrecorder/debug_transport.h"

#include <string_view>

#include "absl/strings/str_replace.h"
#include "gtest/gtest.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"

namespace lumen::games::metricsrecorder {
namespace {

using ::wireless_torvik_lumen_sablewick::SablewickRecordBatch;

// Returns what both ways of sending print, having checked that they agree.
std::string Printed(std::string_view batch, const ExportOptions& options,
                    const absl::Status& expected = absl::OkStatus()) {
  DebugTransport<SablewickRecordBatch> transport;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const absl::Status sent = transport.Send(batch, options);
  const std::string output = testing::internal::GetCapturedStdout();
  // Reading the captured output ended the first capture, so the second send needs its own.
  testing::internal::CaptureStdout();
  const absl::Status sent_now = transport.SendNow(batch, options);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), output);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(sent_now, expected);
  // Standard output in text mode on Windows writes each line feed as "\r\n".
  return absl::StrReplaceAll(output, {{"\r\n", "\n"}});
}

TEST(DebugTransport, PrintsTheOptionsAndTheBatch) {
  SablewickRecordBatch batch;
  batch.add_records()->set_event_code(42);
  // The token "%s" must come out unchanged, which shows that tokens are not used as format
  // strings. The empty cookie still gets its line, while the test codes are not printed.
  const ExportOptions options = {.experiment_tokens = {"a", "%s"},
                                 .extra_experiment_ids = {7, -8},
                                 .muffinet_cookie = "",
                                 .test_codes = {9}};
  EXPECT_EQ(Printed(batch.SerializeAsString(), options),
            "Experiment tokens: a, %s\n"
            "Extra experiment ids: 7, -8\n"
            "Muffinet cookie: \n"
            "Exporting:\n"
            "records {\n  event_code: 42\n}\n");
  // No bytes at all are a valid batch without records.
  EXPECT_EQ(Printed("", {}), "Exporting:\n");
}

TEST(DebugTransport, RefusesBytesThatAreNoBatch) {
  SablewickRecordBatch incomplete;
  // The sketch is created but its required fields stay unset, so these bytes parse and then fail
  // the initialization check. The single byte 0xFF fails earlier, as an unfinished tag.
  incomplete.add_records()->mutable_event_details()->mutable_statistics()->mutable_kll_sketch();
  for (const std::string& bytes : {std::string("\xFF"), incomplete.SerializePartialAsString()}) {
    EXPECT_EQ(Printed(bytes, {}, absl::InvalidArgumentError("Unable to parse from string")),
              "Export failed (unable to parse from string)");
  }
}

}  // namespace
}  // namespace lumen::games::metricsrecorder
