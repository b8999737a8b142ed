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
      {"a\u2028b\u2029", "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
      {"\u202A\u202E\u2066\u2069", "\\xe2\\x80\\xaa\\xe2\\x80\\xae\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"\u2027\u202F\u2065\u206A", "\u2027\u202F\u2065\u206A"},
      {"C:\\n", "C:\\\\n"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const auto& [text, escaped] : kCases) EXPECT_EQ(EscapeForLog(text), escaped) << text;
}

}  // namespace
}  // namespace base
