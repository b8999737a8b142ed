#include "faultbay/testing/test_files.h"

#include <windows.h>

#include <iterator>

#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/file_writer.h"
#include "faultbay/util/file/filesystem.h"
#include "faultbay/util/misc/uuid.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::test {

ScopedTempDir::ScopedTempDir() {
  wchar_t root[MAX_PATH + 1];
  CHECK_WIN32(GetTempPathW(std::size(root), root));
  UUID name;
  name.InitializeWithNew();
  path_ = base::FilePath(root).Join(name.ToWString());
  CHECK(CreateDirectoryIfNecessary(path_));
}

ScopedTempDir::~ScopedTempDir() { RemoveTree(path_); }

std::string ReadWholeFile(const base::FilePath& path) {
  FileReader reader;
  std::string content(GetFileSize(path), '\0');
  CHECK(reader.Open(path) && reader.ReadExactly(content.data(), content.size())) << path;
  return content;
}

void WriteWholeFile(const base::FilePath& path, std::string_view content) {
  FileWriter writer;
  CHECK(writer.Open(path, FileWriteMode::kTruncateOrCreate)) << path;
  CHECK(writer.Write(content.data(), content.size())) << path;
}

void RemoveTree(const base::FilePath& directory) {
  for (const base::FilePath& entry : ListDirectory(directory)) {
    if (IsDirectory(entry, /*allow_link=*/false)) {
      RemoveTree(entry);
    } else {
      // The dumps of completed reports are read-only, which keeps them from being deleted.
      const DWORD attributes = GetFileAttributesW(entry.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
              FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      }
      CHECK(LoggingRemoveFile(entry)) << entry;
    }
  }
  CHECK(LoggingRemoveDirectory(directory)) << directory;
}

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; (i = hex.find_first_not_of(' ', i)) != hex.npos; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

}  // namespace faultbay::test
