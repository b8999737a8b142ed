#pragma once

#include <string_view>

#include "mini_vitreon/base/file_path.h"

namespace crash_reporter {

inline constexpr wchar_t kUnknownProduct[] = L"Unknown";

// Whether `name` may be joined to a folder, by faultbay::StaysInsideDirectory. If not, logs `what`
// and why, such as "`what` names a device: NUL", with the name escaped.
bool StaysInFolder(std::string_view what, std::wstring_view name);

// Creates a directory with all its missing parents. Logs a failure.
bool CreateDirectoryW(const base::FilePath& path);

// Creates and returns `root`\Quarrow\`product`. Logs and returns the empty path if that fails, if
// there is no root, or if `product` would lead out of Quarrow or names a device.
base::FilePath CreateProductDirectory(const base::FilePath& root, std::wstring_view product);

// The same below the user's local application data, or failing that the temporary folder.
base::FilePath LocalAppDataPath(std::wstring_view product);

}  // namespace crash_reporter
