#pragma once

#include <string>
#include <string_view>

namespace faultbay {

// Adds `argument` to `command_line`, quoted if need be so that CommandLineToArgvW and the C runtime
// read it back unchanged.
void AppendCommandLineArgument(std::wstring_view argument, std::wstring* command_line);

}  // namespace faultbay
