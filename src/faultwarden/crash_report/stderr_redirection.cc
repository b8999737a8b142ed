#include "crash_report/stderr_redirection.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "crash_report/product_directory.h"
#include "crash_report/strict_conversion.h"
#include "faultbay/util/file/path_checks.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {

bool RedirectStderr(std::string_view product, std::string_view file_name) {
  const std::optional<std::wstring> wide_name = StrictUtf8ToWide(file_name);
  if (!wide_name) return false;
  if (!faultbay::StaysInsideDirectory(*wide_name)) {
    LOG_ERROR() << "redirect_stderr: file name leaves its folder: " << file_name;
    return false;
  }
  const base::FilePath directory =
      LocalAppDataPath(StrictUtf8ToWide(product).value_or(kUnknownProduct));
  if (directory.empty()) return false;
  const base::FilePath path = directory.Join(*wide_name);

  // Reopening the stream would close it even when that fails. Duplicating an open descriptor over
  // its own replaces it only on success.
  const int file = _wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_TEXT, _S_IWRITE);
  if (file >= 0) {
    fflush(stderr);
    const bool redirected = _dup2(file, _fileno(stderr)) == 0;
    _close(file);
    if (redirected) return true;
  }
  LOG_ERROR() << "redirect_stderr: can't redirect to " << Printable(path.value());
  return false;
}

}  // namespace crash_reporter
