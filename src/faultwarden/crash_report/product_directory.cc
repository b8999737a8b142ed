#include "crash_report/product_directory.h"

#include <windows.h>

#include <shlobj.h>

#include <iterator>
#include <memory>

#include "crash_report/strict_conversion.h"
#include "faultbay/util/file/path_checks.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

base::FilePath TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(std::size(folder), folder);
  return length < std::size(folder) ? base::FilePath({folder, length}) : base::FilePath();
}

base::FilePath UserDataFolder() {
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owner(folder, CoTaskMemFree);
  if (SUCCEEDED(result)) return base::FilePath(folder);
  LOG_ERROR() << "LocalAppDataPath: can't get %LocalAppData% " << result
              << ", falling back to temp dir";
  return TemporaryFolder();
}

}  // namespace

bool StaysInFolder(std::string_view what, std::wstring_view name) {
  if (faultbay::StaysInsideDirectory(name)) return true;
  LOG_ERROR() << what
              << (faultbay::NamesDevice(name) ? " names a device: " : " leaves its folder: ")
              << PrintableForLog(name);
  return false;
}

bool CreateDirectoryW(const base::FilePath& path) {
  const int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS || result == ERROR_ALREADY_EXISTS) {
    return true;
  }
  LOG_ERROR() << "Error creating directory " << PrintableForLog(path.value()) << ": " << result;
  return false;
}

base::FilePath CreateProductDirectory(const base::FilePath& root, std::wstring_view product) {
  if (root.empty()) {
    LOG_ERROR() << "LocalAppDataPath: no folder for application data";
    return {};
  }
  if (!StaysInFolder("LocalAppDataPath: product name", product)) return {};
  const base::FilePath path = root.Join(L"Quarrow").Join(product);
  return CreateDirectoryW(path) ? path : base::FilePath();
}

base::FilePath LocalAppDataPath(std::wstring_view product) {
  return CreateProductDirectory(UserDataFolder(), product);
}

}  // namespace crash_reporter
