#include "faultbay/util/win/command_line.h"

namespace faultbay {

void AppendCommandLineArgument(std::wstring_view argument, std::wstring* command_line) {
  std::wstring& line = *command_line;
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == argument.npos) {
    line += argument;
    return;
  }

  // Backslashes are special only in front of a quote, where the reader halves their number.
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'"') line.append(backslashes + 1, L'\\');
    line += c;
    backslashes = c == L'\\' ? backslashes + 1 : 0;
  }
  line.append(backslashes, L'\\');
  line += L'"';
}

}  // namespace faultbay
