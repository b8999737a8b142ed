#include "faultbay/util/win/system_function.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace faultbay {
namespace {

TEST(GetSystemFunction, FindsPlainAndQualifiedNamesOnly) {
  for (const char* name : {"GetCurrentProcessId", "::GetCurrentProcessId"}) {
    const auto function = GetSystemFunction<decltype(::GetCurrentProcessId)>(L"kernel32.dll", name);
    ASSERT_NE(function, nullptr) << name;
    EXPECT_EQ(function(), GetCurrentProcessId());
  }
  for (const char* name : {":::Sleep", "::", "NoSuchFunction"}) {
    EXPECT_EQ(GetSystemFunction(L"kernel32.dll", name), nullptr) << name;
  }
  EXPECT_EQ(GetSystemFunction(L"no_such_library.dll", "Sleep"), nullptr);
}

}  // namespace
}  // namespace faultbay
