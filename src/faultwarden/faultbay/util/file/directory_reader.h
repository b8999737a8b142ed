#pragma once

#include <windows.h>

#include <vector>

#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Lists one directory, leaving out "." and "..". Every failure is logged.
class DirectoryReader {
 public:
  enum class Result { kError = -1, kSuccess = 0, kNoMoreFiles = 1 };

  bool Open(const base::FilePath& path);

  // Gives the next entry's name, without the directory.
  Result NextFile(base::FilePath* name);

 private:
  WIN32_FIND_DATAW entry_ = {};
  ScopedSearchHANDLE search_;
  bool first_entry_pending_ = false;
};

// The full paths of as many of the directory's entries as can be read.
std::vector<base::FilePath> ListDirectory(const base::FilePath& directory);

}  // namespace faultbay
