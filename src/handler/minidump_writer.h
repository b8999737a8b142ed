#pragma once

#include <windows.h>

#include <optional>

#include "faultbay/util/file/file_io.h"
#include "handler/client_records.h"

namespace faultbay::handler {

// Writes a minidump of `process` to `file`, with `records` as user streams, and reads it back. True
// only if all of it is in the file. Logs why not, unless the file falls short. Thread-safe; dumps
// are written one at a time.
bool WriteMinidump(HANDLE process, std::optional<ClientException> exception,
                   const ClientRecords& records, FileHandle file);

}  // namespace faultbay::handler
