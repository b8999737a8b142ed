#include "vorn/base/logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "absl/strings/str_split.h"
#include "vorn/port/call_stack.h"

namespace vorn::base {
namespace {

using port::LogSeverity;

TEST(Logging, WritesOneLineForEachStatement) {
  testing::internal::CaptureStderr();
  for (int severity : {0, 1, 2, 4, 7}) {
    LogStatement(static_cast<LogSeverity>(severity), "dir/file.cc", 154).stream()
        << "n=" << severity;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "INFO [dir/file.cc:154] n=0\n"
            "WARNING [dir/file.cc:154] n=1\n"
            "ERROR [dir/file.cc:154] n=2\n"
            "DFATAL [dir/file.cc:154] n=4\n"
            "<Unknown severity> [dir/file.cc:154] n=7\n");
}

TEST(LoggingDeathTest, AFatalLineIsFollowedByTheStack) {
  EXPECT_DEATH(VORN_LOG(kFatal) << "The end",
               "FATAL \\[.*logging_test.cc:.+\\] The end\r?\nFATAL Dumping stack:\r?\n#00 pc ");
}

[[gnu::noinline]] void CaptureAtDepth(int depth, std::string& text) {
  if (depth == 0) {
    text = port::CallStack().ToString();
  } else {
    CaptureAtDepth(depth - 1, text);
  }
  // Work after the call keeps the compiler from turning the recursion into a loop.
  EXPECT_FALSE(text.empty());
}

TEST(CallStack, ListsALimitedNumberOfFrames) {
  std::string text;
  CaptureAtDepth(100, text);
  const std::vector<std::string> lines = absl::StrSplit(text, '\n', absl::SkipEmpty());
  ASSERT_EQ(lines.size(), 61u);
  EXPECT_THAT(lines.front(), testing::StartsWith("#00 pc "));
  EXPECT_THAT(lines.back(), testing::StartsWith("#60 pc "));
  const std::regex form(R"(#\d\d pc [0-9a-f]{16}  (\(.+\+\d+\))?)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
}

}  // namespace
}  // namespace vorn::base
