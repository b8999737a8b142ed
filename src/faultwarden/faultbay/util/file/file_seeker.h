#pragma once

#include "faultbay/util/file/file_io.h"

namespace faultbay {

class FileSeekerInterface {
 public:
  virtual ~FileSeekerInterface() = default;

  // As LoggingSeekFile.
  virtual FileOffset Seek(FileOffset offset, int origin) = 0;
};

}  // namespace faultbay
