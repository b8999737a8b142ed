#pragma once

// Operations by path. All but PathExists log their failures, a missing path included.

#include <cstdint>
#include <ctime>

#include "mini_vitreon/base/file_path.h"

namespace faultbay {

bool PathExists(const base::FilePath& path);

// A link to a directory counts only if `allow_link`.
bool IsDirectory(const base::FilePath& path, bool allow_link);
// Neither a directory nor a link.
bool IsRegularFile(const base::FilePath& path);

// Like IsDirectory with links allowed, but it also logs finding something else.
bool EnsureDirectory(const base::FilePath& path);
// The parent must exist.
bool CreateDirectoryIfNecessary(const base::FilePath& path);

// The time since 1970 of the last write. A link gives its own time.
bool FileModificationTime(const base::FilePath& path, timespec* time);

// 0 for anything but a regular file.
uint64_t GetFileSize(const base::FilePath& path);
// The size of all regular files at any depth. Links are not followed.
uint64_t GetDirectorySize(const base::FilePath& path);

// Removes a file or a link, never a link's target.
bool LoggingRemoveFile(const base::FilePath& path);
// Removes an empty directory. Refuses a symbolic link.
bool LoggingRemoveDirectory(const base::FilePath& path);

}  // namespace faultbay
