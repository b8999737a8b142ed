#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "faultbay/util/file/file_reader.h"

namespace faultbay::test {

// A file in memory.
struct StringReader final : FileReaderInterface {
  explicit StringReader(std::string bytes) : content(std::move(bytes)) {}

  FileOperationResult Read(void* buffer, size_t size) override {
    const size_t count =
        content.copy(static_cast<char*>(buffer), size, std::min(position, content.size()));
    position += count;
    return count;
  }

  FileOffset Seek(FileOffset offset, int origin) override {
    const size_t origins[] = {0, position, content.size()};
    return position = origins[origin] + offset;
  }

  std::string content;
  size_t position = 0;
};

}  // namespace faultbay::test
