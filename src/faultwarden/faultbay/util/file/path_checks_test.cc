#include "faultbay/util/file/path_checks.h"

#include <gtest/gtest.h>

namespace faultbay {
namespace {

TEST(PathChecks, TellNamesFromPathsAndEscapes) {
  constexpr struct {
    const wchar_t* text;
    bool stays_inside, plain, device = false;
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
      {L"a\\null.b\\c", true, false},
      {L"Nul .txt", false, false, true},
      {L"NUL..", false, false, true},
      {L"aux. .", false, false, true},
      {L"com1", false, false, true},
      {L"LPT0.log", false, false, true},
      {L"COM\u00B9.dmp", false, false, true},
      {L"lpt\u00B2", false, false, true},
      {L"Com\u00B3 .log", false, false, true},
      {L"a\\con", false, false, true},
      {L"prn/b", false, false, true},
      {L"..", false, false},
      {L".. ", false, false},
      {L"a/../../b", false, false},
      {L"a\\..", false, false},
      {L"\\a", false, false},
      {L"//host/share", false, false},
      {L"C:a", false, false},
      {L"a:stream", false, false},
  };
  for (const auto& [text, stays_inside, plain, device] : kCases) {
    EXPECT_EQ(StaysInsideDirectory(text), stays_inside) << text;
    EXPECT_EQ(IsPlainFileName(text), plain) << text;
    EXPECT_EQ(NamesDevice(text), device) << text;
  }
}

}  // namespace
}  // namespace faultbay
