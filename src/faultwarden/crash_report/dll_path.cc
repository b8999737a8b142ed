#include "crash_report/dll_path.h"

#include <string>

#include "mini_vitreon/base/logging.h"

namespace crash_reporter {

base::FilePath ModuleDirectory(HMODULE module) {
  constexpr size_t kLongestPath = 32767;
  std::wstring file_name(kLongestPath + 1, L'\0');
  const DWORD length = GetModuleFileNameW(module, file_name.data(), file_name.size());
  if (length == 0 || length > kLongestPath) {
    LOG_LAST_ERROR() << "Failed to get module file name for crash reporting DLL";
    return {};
  }
  return base::FilePath(file_name).ContainingDirectory();
}

base::FilePath GetDllPath() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<const wchar_t*>(&GetDllPath), &module)) {
    LOG_LAST_ERROR() << "Failed to get module handle for crash reporting DLL";
    return {};
  }
  return ModuleDirectory(module);
}

}  // namespace crash_reporter
