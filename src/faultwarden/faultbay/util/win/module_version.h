#pragma once

#include <windows.h>

#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Reads the fixed part of a module's version resource, keeping only the file flags that it marks
// as valid. Warns of every failure except that the module has no such resource.
bool GetModuleVersionAndType(const base::FilePath& path, VS_FIXEDFILEINFO* info);

}  // namespace faultbay
