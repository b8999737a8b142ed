#include "faultbay/util/file/filesystem.h"

#include <windows.h>

#include <sys/stat.h>

#include <optional>

#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

constexpr DWORD kDirectoryAndLinkBits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

std::optional<DWORD> LoggingGetAttributes(const base::FilePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
  LOG_LAST_ERROR() << "GetFileAttributes " << path;
  return std::nullopt;
}

bool IsSymbolicLink(const base::FilePath& path) {
  WIN32_FIND_DATAW entry;
  const ScopedSearchHANDLE search(
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
  if (!search.is_valid()) {
    LOG_LAST_ERROR() << "FindFirstFileEx " << path;
    return false;
  }
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

bool RemoveDirectoryOrLink(const base::FilePath& path) {
  if (RemoveDirectoryW(path.c_str())) return true;
  LOG_LAST_ERROR() << "RemoveDirectory " << path;
  return false;
}

timespec ToTimespec(const FILETIME& time) {
  constexpr uint64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const uint64_t ticks = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  return {.tv_sec = static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970,
          .tv_nsec = static_cast<long>(ticks % kTicksPerSecond * 100)};
}

}  // namespace

bool PathExists(const base::FilePath& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const base::FilePath& path, bool allow_link) {
  const std::optional<DWORD> attributes = LoggingGetAttributes(path);
  const DWORD relevant_bits = allow_link ? FILE_ATTRIBUTE_DIRECTORY : kDirectoryAndLinkBits;
  return attributes && (*attributes & relevant_bits) == FILE_ATTRIBUTE_DIRECTORY;
}

bool IsRegularFile(const base::FilePath& path) {
  const std::optional<DWORD> attributes = LoggingGetAttributes(path);
  return attributes && (*attributes & kDirectoryAndLinkBits) == 0;
}

bool EnsureDirectory(const base::FilePath& path) {
  const std::optional<DWORD> attributes = LoggingGetAttributes(path);
  if (!attributes) return false;
  if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  LOG_ERROR() << "GetFileAttributes " << path << ": not a directory";
  return false;
}

bool CreateDirectoryIfNecessary(const base::FilePath& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return EnsureDirectory(path);
  LOG_LAST_ERROR() << "CreateDirectory " << path;
  return false;
}

bool FileModificationTime(const base::FilePath& path, timespec* time) {
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
  if (IsDirectory(path, /*allow_link=*/true)) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  const ScopedFileHANDLE file(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.is_valid()) {
    LOG_LAST_ERROR() << "CreateFile " << path;
    return false;
  }
  FILETIME written;
  if (!GetFileTime(file.get(), nullptr, nullptr, &written)) {
    LOG_LAST_ERROR() << "GetFileTime " << path;
    return false;
  }
  *time = ToTimespec(written);
  return true;
}

uint64_t GetFileSize(const base::FilePath& path) {
  if (!IsRegularFile(path)) return 0;
  struct _stat64 status;
  if (_wstat64(path.c_str(), &status) == 0) return status.st_size;
  LOG_LAST_ERROR() << "stat " << path;
  return 0;
}

uint64_t GetDirectorySize(const base::FilePath& path) {
  if (!IsDirectory(path, /*allow_link=*/false)) return 0;
  uint64_t total = 0;
  // Each of the two is 0 for the other's kind of entry.
  for (const base::FilePath& entry : ListDirectory(path)) {
    total += GetFileSize(entry) + GetDirectorySize(entry);
  }
  return total;
}

bool LoggingRemoveFile(const base::FilePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & kDirectoryAndLinkBits) == kDirectoryAndLinkBits) {
    return RemoveDirectoryOrLink(path);
  }
  if (DeleteFileW(path.c_str())) return true;
  LOG_LAST_ERROR() << "DeleteFile " << path;
  return false;
}

bool LoggingRemoveDirectory(const base::FilePath& path) {
  if (IsSymbolicLink(path)) {
    LOG_ERROR() << "Not a directory " << path;
    return false;
  }
  return RemoveDirectoryOrLink(path);
}

}  // namespace faultbay
