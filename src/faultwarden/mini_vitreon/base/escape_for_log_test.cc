#include "mini_vitreon/base/escape_for_log.h"

#include <gtest/gtest.h>

namespace base {
namespace {

using namespace std::literals;

TEST(EscapeForLog, EscapesWhatCouldBreakOrForgeALine) {
  constexpr std::pair<std::string_view, std::string_view> kCases[] = {
      {"plain \u00e9 \U0001F600 \uFFFD", "plain \u00e9 \U0001F600 \uFFFD"},
      {"a\nb\r\n", "a\\nb\\r\\n"},
      {"\t\x1B[2J\x7F", "\\t\\x1b[2J\\x7f"},
      {"a\0b"sv, "a\\x00b"},
      {"\u0085\u009F\u00A0", "\\xc2\\x85\\xc2\\x9f\u00A0"},
      {"C:\\n", "C:\\\\n"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const auto& [text, escaped] : kCases) EXPECT_EQ(EscapeForLog(text), escaped) << text;
}

}  // namespace
}  // namespace base
