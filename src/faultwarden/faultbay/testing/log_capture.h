#pragma once

#include <cstddef>
#include <string>

#include "faultbay/testing/test_files.h"

namespace faultbay::test {

// Turns the log on and collects standard error for as long as it lives. One at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  // What has been written since the last call.
  std::string Take();

 private:
  ScopedTempDir directory_;
  base::FilePath path_ = directory_.path().Join(L"stderr.txt");
  int original_descriptor_;
  size_t taken_ = 0;
};

}  // namespace faultbay::test
