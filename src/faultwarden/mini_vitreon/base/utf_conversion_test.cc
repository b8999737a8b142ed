#include "mini_vitreon/base/utf_conversion.h"

#include <gtest/gtest.h>

namespace base {
namespace {

using namespace std::literals;

TEST(UtfConversion, ConvertsTheEdgesOfEachLengthBothWays) {
  constexpr auto kUtf8 =
      "\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
      "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"sv;
  constexpr auto kWide = L"\0\x7F\x80\x7FF\x800\xD7FF\xE000\xFFFF\xD800\xDC00\xDBFF\xDFFF"sv;
  EXPECT_EQ(ConvertUtf8ToWide(kUtf8), kWide);
  EXPECT_EQ(ConvertWideToUtf8(kWide), kUtf8);
}

TEST(UtfConversion, ReplacesEachMaximalIllFormedRun) {
  constexpr std::pair<const char*, const wchar_t*> kCases[] = {
      {"\xE0\x80Z", L"\xFFFD\xFFFDZ"},         {"\xC0\xAF", L"\xFFFD\xFFFD"},
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"}, {"\xF0\x8F\xBF", L"\xFFFD\xFFFD\xFFFD"},
      {"\xF4\x90", L"\xFFFD\xFFFD"},           {"\xF5\x80", L"\xFFFD\xFFFD"},
      {"\xF1\x80\x80Z", L"\xFFFDZ"},           {"Z\xE2\x82", L"Z\xFFFD"},
  };
  for (const auto& [utf8, wide] : kCases) EXPECT_EQ(ConvertUtf8ToWide(utf8), wide) << utf8;
}

TEST(UtfConversion, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(ConvertWideToUtf8(L"\xD800Z\xDC00\xD800"), "\uFFFDZ\uFFFD\uFFFD");
  EXPECT_EQ(ConvertWideToUtf8(L"\xD800\xD800\xDC00"), "\uFFFD\U00010000");
}

}  // namespace
}  // namespace base
