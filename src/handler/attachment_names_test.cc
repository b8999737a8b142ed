#include "handler/attachment_names.h"

#include <gtest/gtest.h>

#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay::handler {
namespace {

TEST(AttachmentNames, NumberEachNameThatWindowsWouldTakeForAnEarlierOne) {
  constexpr struct {
    const wchar_t* file_name;
    const wchar_t* copy;
  } kCases[] = {
      {L"x.log", L"x.log"},
      {L"x.log.", L"2-x.log"},
      {L"X.LOG . ", L"3-X.LOG"},
      {L"2-x.log", L"2-2-x.log"},
      {L" x.log", L" x.log"},
      {L"a\xD800.log", L"a\xFFFD.log"},
      {L"a\xDC00.log", L"2-a\xFFFD.log"},
      {L"a\xFFFD.log", L"3-a\xFFFD.log"},
      {L"y..z", L"y..z"},
  };
  AttachmentNames names;
  for (const auto& [file_name, copy] : kCases) {
    EXPECT_EQ(base::ConvertUtf8ToWide(names.Take(file_name)), copy) << file_name;
  }
}

}  // namespace
}  // namespace faultbay::handler
