#include "faultbay/util/win/command_line.h"

#include <windows.h>
// Needs windows.h.
#include <shellapi.h>

#include <vector>

#include "faultbay/util/win/scoped_handle.h"
#include "gtest/gtest.h"

namespace faultbay {
namespace {

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  std::wstring line;
  for (const wchar_t* argument : {LR"(C:\a\)", L"", LR"(a b\)", LR"(\"x\y)", L"v\vt"}) {
    AppendCommandLineArgument(argument, &line);
  }
  EXPECT_EQ(line,
            LR"(C:\a\ "" "a b\\" "\\\"x\y" ")"
            L"v\vt\"");
}

TEST(CommandLine, TheSystemReadsBackEveryShortArgument) {
  std::vector<std::wstring> arguments = {L""};
  for (size_t i = 0; arguments[i].size() < 5; ++i) {
    for (const wchar_t c : std::wstring_view(L"\u00e9 \t\n\"\\")) {
      arguments.push_back(arguments[i] + c);
    }
  }

  for (const std::wstring& argument : arguments) {
    std::wstring line = L"program";
    AppendCommandLineArgument(argument, &line);
    AppendCommandLineArgument(L"last", &line);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    const ScopedLocalAlloc owner(parsed);
    ASSERT_EQ(std::vector<std::wstring>(parsed, parsed + count),
              (std::vector<std::wstring>{L"program", argument, L"last"}));
  }
}

}  // namespace
}  // namespace faultbay
