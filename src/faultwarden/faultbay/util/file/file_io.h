#pragma once

// Operations on open files. Those named Logging... log their failures with the system's text.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// INVALID_HANDLE_VALUE stands for no file.
using FileHandle = HANDLE;
// A count of bytes, 0 at the end of the file, or -1 after an error.
using FileOperationResult = int64_t;
using FileOffset = int64_t;

enum class FileWriteMode : uint32_t {
  kReuseOrFail,
  kReuseOrCreate,
  kTruncateOrCreate,
  kCreateOrFail
};
// Files take their access rights from their directory, so there is only one choice.
enum class FilePermissions : uint32_t { kInherited };

enum class FileLocking { kShared, kExclusive };
enum class FileLockingBlocking { kBlocking, kNonBlocking };
enum class FileLockingResult { kSuccess, kWouldBlock, kFailure };

// Others may read and write an open file, but not delete it.
FileHandle LoggingOpenFileForRead(const base::FilePath& path);
FileHandle LoggingOpenFileForWrite(const base::FilePath& path, FileWriteMode mode,
                                   FilePermissions permissions = {});
FileHandle LoggingOpenFileForReadAndWrite(const base::FilePath& path, FileWriteMode mode,
                                          FilePermissions permissions = {});
FileHandle OpenFileForReadAndWrite(const base::FilePath& path, FileWriteMode mode,
                                   FilePermissions permissions = {});

bool LoggingCloseFile(FileHandle file);
// Stops the process on failure.
void CheckedCloseFile(FileHandle file);

// Reads once. A pipe ends when its other side closes, not at an empty message.
FileOperationResult ReadFile(FileHandle file, void* buffer, size_t size);

// Read until `size` bytes have come or the file ends.
FileOperationResult ReadFileUntil(FileHandle file, void* buffer, size_t size);
FileOperationResult LoggingReadFileUntil(FileHandle file, void* buffer, size_t size);

// Fail unless `size` bytes come.
bool ReadFileExactly(FileHandle file, void* buffer, size_t size);
bool LoggingReadFileExactly(FileHandle file, void* buffer, size_t size);

// Writes all `size` bytes.
bool LoggingWriteFile(FileHandle file, const void* buffer, size_t size);

// `origin` is SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position, or -1.
FileOffset LoggingSeekFile(FileHandle file, FileOffset offset, int origin);

// Empties the file and moves to its start.
bool LoggingTruncateFile(FileHandle file);

// Makes `size` bytes the file's whole content, with one write over the old. A file that cannot
// shrink, such as one that is mapped, keeps its length: zeros follow the new content, and a warning
// is logged. A process that is killed meanwhile leaves the old content or the new, either of them
// perhaps followed by zeros or by the end of the old, but never an emptied file.
bool LoggingOverwriteFile(FileHandle file, const void* buffer, size_t size);

// The lock covers the whole file. A lock that would block is not logged.
FileLockingResult LoggingLockFile(FileHandle file, FileLocking locking,
                                  FileLockingBlocking blocking);
bool LoggingUnlockFile(FileHandle file);

namespace internal {

// Writes once, perhaps fewer than `size` bytes.
FileOperationResult NativeWriteFile(FileHandle file, const void* buffer, size_t size);

using ReadFunction = std::function<FileOperationResult(bool can_log, void* buffer, size_t size)>;

// Calls `read` until `size` bytes have come, and fails if they do not.
bool ReadExactly(const ReadFunction& read, bool can_log, void* buffer, size_t size);

// ReadFile, logging a failure if `can_log`.
FileOperationResult FileIORead(FileHandle file, bool can_log, void* buffer, size_t size);

}  // namespace internal

}  // namespace faultbay
