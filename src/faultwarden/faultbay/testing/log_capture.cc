#include "faultbay/testing/log_capture.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>

#include "mini_vitreon/base/logging.h"

namespace faultbay::test {
namespace {

[[maybe_unused]] const bool g_logging = logging::SetLogDestination({logging::kLogToStderr});

LogCapture* g_capture = nullptr;

}  // namespace

LogCapture::LogCapture()
    : showing_at_breakpoint_(AddVectoredExceptionHandler(/*First=*/0, ShowAtBreakpoint)),
      original_descriptor_(_dup(_fileno(stderr))) {
  const int file = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  CHECK(file >= 0 && _dup2(file, _fileno(stderr)) == 0);
  _close(file);
  logging::SetLogDestination({logging::kLogToStderr});
  g_capture = this;
}

LogCapture::~LogCapture() {
  g_capture = nullptr;
  logging::SetLogDestination({logging::kLogToStderr});
  fflush(stderr);
  _dup2(original_descriptor_, _fileno(stderr));
  _close(original_descriptor_);
}

LONG CALLBACK LogCapture::ShowAtBreakpoint(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT && g_capture != nullptr) {
    // Once only, even if the reading fails a check.
    LogCapture& capture = *std::exchange(g_capture, nullptr);
    const std::string text = capture.Take();
    _write(capture.original_descriptor_, text.data(), text.size());
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

std::string LogCapture::Take() {
  const std::string all = ReadWholeFile(path_);
  return all.substr(std::exchange(taken_, all.size()));
}

}  // namespace faultbay::test
