#include "crash_report/stderr_redirection.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "crash_report/product_directory.h"
#include "crash_report/strict_conversion.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

constexpr int kStandardError = 2;

// Has the stream write to `descriptor`, with none of its earlier failures on record.
void AttachStderr(int descriptor) {
  _lock_file(stderr);
  stderr->_file = descriptor;
  clearerr(stderr);
  _unlock_file(stderr);
}

}  // namespace

bool RedirectStderr(std::string_view product, std::string_view file_name) {
  const std::optional<std::wstring> wide_name = StrictUtf8ToWide(file_name);
  if (!wide_name) return false;
  if (!StaysInFolder("redirect_stderr: file name", *wide_name)) return false;
  const base::FilePath directory =
      LocalAppDataPath(StrictUtf8ToWide(product).value_or(kUnknownProduct));
  if (directory.empty()) return false;
  const base::FilePath path = directory.Join(*wide_name);

  // Reopening the stream would close it even when that fails. Duplicating an open descriptor over
  // its own replaces it only on success.
  const int file = _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_TEXT, _S_IWRITE);
  if (file >= 0) {
    fflush(stderr);
    // In a program without standard error, such as a windowed one, the stream has no descriptor
    // (-2) and the runtime refuses to reopen it. It gets the one of standard error, which the
    // duplication also makes the process's standard error handle, as in a console program.
    const int descriptor = _fileno(stderr) >= 0 ? _fileno(stderr) : kStandardError;
    const bool redirected = _dup2(file, descriptor) == 0;
    _close(file);
    if (redirected) {
      if (_fileno(stderr) != descriptor) AttachStderr(descriptor);
      return true;
    }
  }
  LOG_ERROR() << "redirect_stderr: can't redirect to " << PrintableForLog(path.value());
  return false;
}

}  // namespace crash_reporter
