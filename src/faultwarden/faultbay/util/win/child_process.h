#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Starts `program` and returns its process, or an invalid handle after a failure, which is logged.
// A CreateProcessW that fails is tried again, three times in all, and each failure is logged.
// The child inherits `handles`, which must be inheritable, and the standard handles that are files
// or pipes. It gets no others, unless the system is too old to select them.
ScopedKernelHANDLE StartChildProcess(const base::FilePath& program, std::wstring command_line,
                                     std::vector<HANDLE> handles);

}  // namespace faultbay
