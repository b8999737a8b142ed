#pragma once

#include "faultbay/util/file/file_io.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay {

namespace internal {

struct LockedFileTraits : EmptyIsInvalid {
  static void Free(FileHandle file);
};

}  // namespace internal

// An open file with a lock on all of it, unlocked and closed together.
using LockedFile = ScopedHandle<internal::LockedFileTraits>;

// Takes over `file` and waits, without limit, for its lock. The result is invalid if `file` is, or
// if locking fails.
LockedFile LockOpenFile(FileHandle file, FileLocking locking);

}  // namespace faultbay
