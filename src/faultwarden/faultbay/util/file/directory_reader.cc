#include "faultbay/util/file/directory_reader.h"

#include <string_view>
#include <utility>

#include "mini_vitreon/base/logging.h"

namespace faultbay {

bool DirectoryReader::Open(const base::FilePath& path) {
  if (path.empty()) {
    LOG_ERROR() << "Empty directory path";
    return false;
  }
  const base::FilePath pattern = path.Join(L"*");
  search_.reset();
  search_.reset(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry_, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH));
  first_entry_pending_ = search_.is_valid();
  if (!search_.is_valid()) LOG_LAST_ERROR() << "FindFirstFile";
  return search_.is_valid();
}

DirectoryReader::Result DirectoryReader::NextFile(base::FilePath* name) {
  while (std::exchange(first_entry_pending_, false) || FindNextFileW(search_.get(), &entry_)) {
    const std::wstring_view found = entry_.cFileName;
    if (found == L"." || found == L"..") continue;
    *name = base::FilePath(found);
    return Result::kSuccess;
  }
  if (GetLastError() == ERROR_NO_MORE_FILES) return Result::kNoMoreFiles;
  LOG_LAST_ERROR() << "FindNextFile";
  return Result::kError;
}

std::vector<base::FilePath> ListDirectory(const base::FilePath& directory) {
  std::vector<base::FilePath> paths;
  DirectoryReader reader;
  if (!reader.Open(directory)) return paths;
  for (base::FilePath name; reader.NextFile(&name) == DirectoryReader::Result::kSuccess;) {
    paths.push_back(directory.Join(name));
  }
  return paths;
}

}  // namespace faultbay
