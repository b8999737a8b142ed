#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Starts `program` and lets go of it. The child inherits `handles`, which must be inheritable, and
// the standard handles that are files or pipes. It gets no others, unless the system is too old to
// select them. Logs a failure.
bool StartChildProcess(const base::FilePath& program, std::wstring command_line,
                       std::vector<HANDLE> handles);

}  // namespace faultbay
