#include "faultbay/util/win/module_version.h"

#include <vector>

#include "mini_vitreon/base/logging.h"

namespace faultbay {

bool GetModuleVersionAndType(const base::FilePath& path, VS_FIXEDFILEINFO* info) {
  std::vector<BYTE> resource(GetFileVersionInfoSizeW(path.c_str(), nullptr));
  if (resource.empty()) {
    if (GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND) {
      LOG_LAST_ERROR_AS_WARNING() << "GetFileVersionInfoSize: " << path;
    }
    return false;
  }
  if (!GetFileVersionInfoW(path.c_str(), 0, resource.size(), resource.data())) {
    LOG_LAST_ERROR_AS_WARNING() << "GetFileVersionInfo: " << path;
    return false;
  }
  void* root = nullptr;
  UINT root_size = 0;
  if (!VerQueryValueW(resource.data(), L"\\", &root, &root_size) || root_size < sizeof(*info)) {
    LOG_LAST_ERROR_AS_WARNING() << "VerQueryValue";
    return false;
  }
  *info = *static_cast<const VS_FIXEDFILEINFO*>(root);
  info->dwFileFlags &= info->dwFileFlagsMask;
  return true;
}

}  // namespace faultbay
