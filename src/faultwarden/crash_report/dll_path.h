#pragma once

#include <windows.h>

#include "mini_vitreon/base/file_path.h"

namespace crash_reporter {

// The directory of a loaded module, however long. Logs and returns the empty path on failure.
base::FilePath ModuleDirectory(HMODULE module);

// The same for this library.
base::FilePath GetDllPath();

}  // namespace crash_reporter
