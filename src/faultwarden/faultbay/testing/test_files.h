#pragma once

#include <string>
#include <string_view>

#include "mini_vitreon/base/file_path.h"

namespace faultbay::test {

// A new, empty directory, removed with all that it holds.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const base::FilePath& path() const { return path_; }

 private:
  base::FilePath path_;
};

// These stop the process on failure.
std::string ReadWholeFile(const base::FilePath& path);
void WriteWholeFile(const base::FilePath& path, std::string_view content);
void RemoveTree(const base::FilePath& directory);

// The bytes that pairs of hexadecimal digits stand for. Blanks between pairs are ignored.
std::string FromHex(std::string_view hex);

}  // namespace faultbay::test
