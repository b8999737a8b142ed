#include "faultbay/util/file/path_checks.h"

#include <gtest/gtest.h>

namespace faultbay {
namespace {

TEST(PathChecks, TellNamesFromPathsAndEscapes) {
  constexpr struct {
    const wchar_t* text;
    bool stays_inside, plain;
  } kCases[] = {
      {L"a.dmp", true, true},
      {L"..a b..c", true, true},
      {L"console.log", true, true},
      {L"com10", true, true},
      {L"com\u00B9\u00B9", true, true},
      {L"a\\b/c", true, false},
      {L".", true, false},
      {L"", true, false},
      {L"a*", true, false},
      {L"a\n", true, false},
      {L"Nul .txt", true, false},
      {L"com1", true, false},
      {L"COM\u00B9.dmp", true, false},
      {L"lpt\u00B2", true, false},
      {L"Com\u00B3 .log", true, false},
      {L"..", false, false},
      {L".. ", false, false},
      {L"a/../../b", false, false},
      {L"a\\..", false, false},
      {L"\\a", false, false},
      {L"//host/share", false, false},
      {L"C:a", false, false},
      {L"a:stream", false, false},
  };
  for (const auto& [text, stays_inside, plain] : kCases) {
    EXPECT_EQ(StaysInsideDirectory(text), stays_inside) << text;
    EXPECT_EQ(IsPlainFileName(text), plain) << text;
  }
}

}  // namespace
}  // namespace faultbay
