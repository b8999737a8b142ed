#pragma once

// Checks for names from outside, to be made before they are joined to a directory.

#include <string_view>

namespace faultbay {

// False for a path with a root, a drive, a colon, a component that leads upwards, or one that names
// a device such as "NUL" or "com1.txt" and so opens that device wherever it stands.
bool StaysInsideDirectory(std::wstring_view relative_path);

// True if a component of the path names a device.
bool NamesDevice(std::wstring_view relative_path);

// True for the name of a file directly in the directory: no path, stream or device.
bool IsPlainFileName(std::wstring_view name);

}  // namespace faultbay
