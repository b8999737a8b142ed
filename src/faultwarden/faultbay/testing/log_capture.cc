#include "faultbay/testing/log_capture.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "mini_vitreon/base/logging.h"

namespace faultbay::test {

LogCapture::LogCapture() : original_descriptor_(_dup(_fileno(stderr))) {
  const int file = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  CHECK(file >= 0 && _dup2(file, _fileno(stderr)) == 0);
  _close(file);
  logging::SetLogDestination({logging::kLogToStderr});
}

LogCapture::~LogCapture() {
  logging::SetLogDestination({});
  fflush(stderr);
  _dup2(original_descriptor_, _fileno(stderr));
  _close(original_descriptor_);
}

std::string LogCapture::Take() {
  const std::string all = ReadWholeFile(path_);
  return all.substr(std::exchange(taken_, all.size()));
}

}  // namespace faultbay::test
