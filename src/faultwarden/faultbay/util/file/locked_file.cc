#include "faultbay/util/file/locked_file.h"

namespace faultbay {

void internal::LockedFileTraits::Free(FileHandle file) {
  LoggingUnlockFile(file);
  CheckedCloseFile(file);
}

LockedFile LockOpenFile(FileHandle file, FileLocking locking) {
  ScopedFileHANDLE unlocked(file);
  if (!unlocked.is_valid() || LoggingLockFile(file, locking, FileLockingBlocking::kBlocking) !=
                                  FileLockingResult::kSuccess) {
    return LockedFile();
  }
  return LockedFile(unlocked.release());
}

}  // namespace faultbay
