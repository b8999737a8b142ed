#pragma once

// Checks for names from outside, to be made before they are joined to a directory.

#include <string_view>

namespace faultbay {

// False for a path with a root, a drive, a colon or a component that leads upwards.
bool StaysInsideDirectory(std::wstring_view relative_path);

// True for the name of a file directly in the directory: no path, stream or device.
bool IsPlainFileName(std::wstring_view name);

}  // namespace faultbay
