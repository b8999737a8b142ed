#include "faultbay/util/file/file_io.h"

#include <algorithm>

#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

DWORD ClampToDword(size_t size) { return std::min<size_t>(size, MAXDWORD); }

DWORD CreationDisposition(FileWriteMode mode) {
  switch (mode) {
    case FileWriteMode::kReuseOrFail:
      return OPEN_EXISTING;
    case FileWriteMode::kReuseOrCreate:
      return OPEN_ALWAYS;
    case FileWriteMode::kTruncateOrCreate:
      return CREATE_ALWAYS;
    case FileWriteMode::kCreateOrFail:
      return CREATE_NEW;
  }
  return 0;
}

FileHandle Open(const base::FilePath& path, DWORD access, FileWriteMode mode) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     CreationDisposition(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileHandle LoggingOpen(const base::FilePath& path, DWORD access, FileWriteMode mode) {
  const FileHandle file = Open(path, access, mode);
  if (file == INVALID_HANDLE_VALUE) LOG_LAST_ERROR() << "CreateFile " << path;
  return file;
}

internal::ReadFunction ReaderOf(FileHandle file) {
  return std::bind_front(internal::FileIORead, file);
}

FileOperationResult ReadUntil(const internal::ReadFunction& read, bool can_log, void* buffer,
                              size_t size) {
  size_t total = 0;
  while (total < size) {
    const FileOperationResult count =
        read(can_log, static_cast<char*>(buffer) + total, size - total);
    if (count < 0) return -1;
    if (count == 0) break;
    total += count;
  }
  return total;
}

// Leaves the position at the new end.
bool LoggingResizeFile(FileHandle file, FileOffset size) {
  if (LoggingSeekFile(file, size, SEEK_SET) != size) return false;
  if (SetEndOfFile(file)) return true;
  LOG_LAST_ERROR() << "SetEndOfFile";
  return false;
}

// At the file's position.
bool WriteZeros(FileHandle file, FileOffset count) {
  static constexpr char kZeros[4096] = {};
  for (FileOffset left = count; left > 0;) {
    const size_t piece = std::min<FileOffset>(left, sizeof(kZeros));
    if (!LoggingWriteFile(file, kZeros, piece)) return false;
    left -= piece;
  }
  return true;
}

}  // namespace

namespace internal {

FileOperationResult NativeWriteFile(FileHandle file, const void* buffer, size_t size) {
  DWORD bytes_written = 0;
  if (!::WriteFile(file, buffer, ClampToDword(size), &bytes_written, nullptr)) return -1;
  CHECK_THAT(bytes_written, !=, static_cast<DWORD>(-1));
  return bytes_written;
}

bool ReadExactly(const ReadFunction& read, bool can_log, void* buffer, size_t size) {
  const FileOperationResult total = ReadUntil(read, can_log, buffer, size);
  if (total < 0) return false;
  if (static_cast<size_t>(total) == size) return true;
  if (can_log) LOG_ERROR() << "ReadExactly: expected " << size << ", observed " << total;
  return false;
}

FileOperationResult FileIORead(FileHandle file, bool can_log, void* buffer, size_t size) {
  const FileOperationResult count = ReadFile(file, buffer, size);
  if (count < 0 && can_log) LOG_LAST_ERROR() << "ReadFile";
  return count;
}

}  // namespace internal

FileHandle LoggingOpenFileForRead(const base::FilePath& path) {
  return LoggingOpen(path, GENERIC_READ, FileWriteMode::kReuseOrFail);
}

FileHandle LoggingOpenFileForWrite(const base::FilePath& path, FileWriteMode mode,
                                   FilePermissions) {
  return LoggingOpen(path, GENERIC_WRITE, mode);
}

FileHandle LoggingOpenFileForReadAndWrite(const base::FilePath& path, FileWriteMode mode,
                                          FilePermissions) {
  return LoggingOpen(path, GENERIC_READ | GENERIC_WRITE, mode);
}

FileHandle OpenFileForReadAndWrite(const base::FilePath& path, FileWriteMode mode,
                                   FilePermissions) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, mode);
}

bool LoggingCloseFile(FileHandle file) {
  if (CloseHandle(file)) return true;
  LOG_LAST_ERROR() << "CloseHandle";
  return false;
}

void CheckedCloseFile(FileHandle file) { CHECK(LoggingCloseFile(file)); }

FileOperationResult ReadFile(FileHandle file, void* buffer, size_t size) {
  DWORD bytes_read = 0;
  do {
    if (!::ReadFile(file, buffer, ClampToDword(size), &bytes_read, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
  } while (bytes_read == 0 && size > 0 && GetFileType(file) == FILE_TYPE_PIPE);
  CHECK_THAT(bytes_read, !=, static_cast<DWORD>(-1));
  return bytes_read;
}

FileOperationResult ReadFileUntil(FileHandle file, void* buffer, size_t size) {
  return ReadUntil(ReaderOf(file), /*can_log=*/false, buffer, size);
}

FileOperationResult LoggingReadFileUntil(FileHandle file, void* buffer, size_t size) {
  return ReadUntil(ReaderOf(file), /*can_log=*/true, buffer, size);
}

bool ReadFileExactly(FileHandle file, void* buffer, size_t size) {
  return internal::ReadExactly(ReaderOf(file), /*can_log=*/false, buffer, size);
}

bool LoggingReadFileExactly(FileHandle file, void* buffer, size_t size) {
  return internal::ReadExactly(ReaderOf(file), /*can_log=*/true, buffer, size);
}

bool LoggingWriteFile(FileHandle file, const void* buffer, size_t size) {
  for (size_t total = 0; total < size;) {
    const FileOperationResult count =
        internal::NativeWriteFile(file, static_cast<const char*>(buffer) + total, size - total);
    if (count < 0) {
      LOG_LAST_ERROR() << "WriteFile";
      return false;
    }
    total += count;
  }
  return true;
}

FileOffset LoggingSeekFile(FileHandle file, FileOffset offset, int origin) {
  static_assert(SEEK_SET == FILE_BEGIN && SEEK_CUR == FILE_CURRENT && SEEK_END == FILE_END);
  if (origin < SEEK_SET || origin > SEEK_END) NOTREACHED();
  LARGE_INTEGER position;
  if (SetFilePointerEx(file, LARGE_INTEGER{.QuadPart = offset}, &position, origin)) {
    return position.QuadPart;
  }
  LOG_LAST_ERROR() << "SetFilePointerEx";
  return -1;
}

bool LoggingTruncateFile(FileHandle file) { return LoggingResizeFile(file, 0); }

bool LoggingOverwriteFile(FileHandle file, const void* buffer, size_t size) {
  const FileOffset old_size = LoggingSeekFile(file, 0, SEEK_END);
  const FileOffset new_size = size;
  if (old_size < 0) return false;
  // Growing first makes a full disk fail the call before any of the old content is gone. The room
  // is written, since a file system may give none to a file that is only set longer.
  if (new_size > old_size && !WriteZeros(file, new_size - old_size)) {
    LoggingResizeFile(file, old_size);
    return false;
  }
  if (LoggingSeekFile(file, 0, SEEK_SET) != 0 || !LoggingWriteFile(file, buffer, size))
    return false;
  if (new_size >= old_size || SetEndOfFile(file)) return true;
  // The new content is in place all the same. Zeros replace the rest of the old, which a reader
  // would otherwise take for more content.
  LOG_LAST_ERROR_AS_WARNING() << "SetEndOfFile";
  return WriteZeros(file, old_size - new_size);
}

FileLockingResult LoggingLockFile(FileHandle file, FileLocking locking,
                                  FileLockingBlocking blocking) {
  DWORD flags = 0;
  if (locking == FileLocking::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (blocking == FileLockingBlocking::kNonBlocking) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED from_start = {};
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &from_start)) {
    return FileLockingResult::kSuccess;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) return FileLockingResult::kWouldBlock;
  LOG_LAST_ERROR() << "LockFileEx";
  return FileLockingResult::kFailure;
}

bool LoggingUnlockFile(FileHandle file) {
  OVERLAPPED from_start = {};
  if (UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from_start)) return true;
  LOG_LAST_ERROR() << "UnlockFileEx";
  return false;
}

}  // namespace faultbay
