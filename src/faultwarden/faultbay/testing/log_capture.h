#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "faultbay/testing/test_files.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay::test {

// A test program that links this module logs to standard error from its start, so that the line of
// a failed check reaches its output.
//
// Collects standard error for as long as it lives. One at a time. A breakpoint, in which a failed
// check or a fatal line ends, first sends what has not been taken to the standard error that the
// capture replaced, so that the line reaches the program's output.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  // What has been written since the last call.
  std::string Take();

 private:
  static LONG CALLBACK ShowAtBreakpoint(EXCEPTION_POINTERS* pointers);

  ScopedVectoredExceptionRegistration showing_at_breakpoint_;
  ScopedTempDir directory_;
  base::FilePath path_ = directory_.path().Join(L"stderr.txt");
  int original_descriptor_;
  size_t taken_ = 0;
};

}  // namespace faultbay::test
