#include "faultbay/util/net/user_agent.h"

#include <windows.h>

#include "faultbay/util/win/module_version.h"
#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

std::string FileVersion(const VS_FIXEDFILEINFO& info) {
  return base::FormatString("%d.%d.%d.%d", HIWORD(info.dwFileVersionMS),
                            LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS),
                            LOWORD(info.dwFileVersionLS));
}

std::string Architecture() {
  BOOL emulated = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &emulated)) {
    LOG_LAST_ERROR_AS_WARNING() << "IsWow64Process";
  }
  return emulated ? "x64; WoW64" : "x64";
}

}  // namespace

std::string UserAgent() {
  std::string agent = "Faultbay/0.8.0 WinHTTP";
  VS_FIXEDFILEINFO info;
  if (GetModuleVersionAndType(base::FilePath(L"winhttp.dll"), &info)) {
    agent += "/" + FileVersion(info);
  }
  if (GetModuleVersionAndType(base::FilePath(L"kernel32.dll"), &info) &&
      (info.dwFileOS & VOS_NT_WINDOWS32) == VOS_NT_WINDOWS32) {
    agent += " Windows_NT/" + FileVersion(info) + " (" + Architecture() + ")";
  }
  return agent;
}

}  // namespace faultbay
