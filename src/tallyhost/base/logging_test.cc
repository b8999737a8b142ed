/*
 * Checks the logging that linking the library has already set up, so no test initializes it.
 * Ordinary lines are caught by a ScopedLogRecorder, raw lines by capturing standard error, and
 * fatal ones in a child process.
 */
#include "base/logging.h"

#include <algorithm>
#include <string>

#include "absl/base/attributes.h"
#include "absl/base/internal/raw_logging.h"
#include "absl/base/optimization.h"
#include "absl/log/globals.h"
#include "base/examine_stack.h"
#include "base/log_recorder.h"
#include "gmock/gmock.h"
#include "google/protobuf/stubs/logging.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Every level has to keep a frame of its own, or the 200 calls might not fill the 64 lines.
ABSL_ATTRIBUTE_NOINLINE void TraceAtDepth(int depth, std::string& trace) {
  if (depth == 0) {
    trace = CurrentStackTraceString();
  } else {
    TraceAtDepth(depth - 1, trace);
  }
  ABSL_BLOCK_TAIL_CALL_OPTIMIZATION();
}

TEST(LogRouting, DiagnosticsOfTheDependenciesBecomeLogLines) {
  ScopedLogRecorder log;
  // Severities out of range are brought back into it. 5 becomes ERROR and not FATAL, so the
  // process survives.
  absl::raw_log_internal::internal_log_function(absl::LogSeverity{5}, "a/b.cc", 7, "high");
  absl::raw_log_internal::internal_log_function(absl::LogSeverity{-1}, "c.cc", 8, "low");
  GOOGLE_LOG(WARNING) << "odd";
  EXPECT_THAT(log.Take(), ElementsAre("ERROR b.cc:7] high", "INFO c.cc:8] low",
                                      MatchesRegex("WARNING logging_test.cc:.* odd")));
}

TEST(LogRouting, RawLinesGetTheUsualPrefixAndFilter) {
  testing::internal::CaptureStderr();
  ABSL_RAW_LOG(INFO, "shown");
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  ABSL_RAW_LOG(INFO, "dropped");
  // The level is global, so it is put back before other tests log.
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              MatchesRegex("I.... ..:..:..\\....... ........*logging_test.cc:..\\] shown\n"));
}

TEST(LogRouting, FatalRawLineIsFollowedByTheStack) {
  EXPECT_DEATH(ABSL_RAW_LOG(FATAL, "broken"), "broken\r?\n    @ .*\n    @ ");
}

TEST(StackTrace, StopsAt64Frames) {
  std::string trace;
  TraceAtDepth(200, trace);
  EXPECT_THAT(trace, StartsWith("Stack trace:\n    @ "));
  // One line break for the heading and one for each frame.
  EXPECT_EQ(std::ranges::count(trace, '\n'), 1 + 64);
}

}  // namespace
}  // namespace base
