#include "crash_report/stderr_redirection.h"

#include <cstdio>
#include <memory>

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

  // Reopening closes the stream even when it fails, so the file is tried first. While the trial
  // stays open, nobody can delete the file or take it for themselves.
  const std::unique_ptr<FILE, decltype(&std::fclose)> trial(_wfopen(path.c_str(), L"a"),
                                                            std::fclose);
  if (trial != nullptr && _wfreopen(path.c_str(), L"a", stderr) != nullptr) return true;
  LOG_ERROR() << "redirect_stderr: can't redirect to " << Printable(path.value());
  return false;
}

}  // namespace crash_reporter
