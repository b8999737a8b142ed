#include "mini_vitreon/base/format_string.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace base {
namespace {

TEST(FormatString, TakesPositionalAndWideArguments) {
  EXPECT_EQ(FormatString("0x%llx %lu", 0x1234567890ULL, 7UL), "0x1234567890 7");
  // The compiler's format check does not know positions.
  const char* volatile positional = "%2$s=%1$d";
  EXPECT_EQ(FormatString(positional, 5, "n"), "n=5");
}

TEST(FormatString, GivesEveryLengthUpToItsLimit) {
  for (const size_t length : {0, 1023, 1024, 1025, 0x1FFFFFF}) {
    const std::string text(length, 'x');
    EXPECT_TRUE(FormatString("%s", text.c_str()) == text) << length;
  }
  EXPECT_TRUE(FormatString("%s", std::string(0x2000000, 'x').c_str()).empty());
}

TEST(FormatString, KeepsTheCallersErrors) {
  errno = EDOM;
  SetLastError(ERROR_BAD_UNIT);
  FormatString("%2000d", 1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_UNIT});
  EXPECT_EQ(errno, EDOM);
}

}  // namespace
}  // namespace base
