#pragma once

#include "faultbay/util/file/file_reader.h"

namespace faultbay::handler {

// Whether `dump` is a minidump of ours that was written whole: its streams, and what the lists of
// threads, modules and memory point at, lie inside the file, and its annotations can be read and
// hold "prod" and "ver". A dump writer that could not write all of it may still report success, so
// a dump counts only once it passes this. Moves the file's position.
bool IsWholeMinidump(FileReaderInterface& dump);

}  // namespace faultbay::handler
