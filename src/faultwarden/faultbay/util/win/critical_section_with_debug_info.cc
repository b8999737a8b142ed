#include "faultbay/util/win/critical_section_with_debug_info.h"

#include <versionhelpers.h>

#include "faultbay/util/win/system_function.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

// RTL_CRITICAL_SECTION_FLAG_FORCE_DEBUG_INFO, which MinGW's headers lack.
constexpr DWORD kForceDebugInfo = 0x10000000;

bool FaultbayInitializeCriticalSectionEx(CRITICAL_SECTION* section) {
  static const auto initialize = GetSystemFunction<decltype(::InitializeCriticalSectionEx)>(
      L"kernel32.dll", "InitializeCriticalSectionEx");
  if (initialize != nullptr && initialize(section, /*spin_count=*/0, kForceDebugInfo)) return true;
  LOG_LAST_ERROR() << "InitializeCriticalSectionEx";
  return false;
}

}  // namespace

bool InitializeDebugCriticalSection(CRITICAL_SECTION* section) {
  if (IsWindows8OrGreater()) return FaultbayInitializeCriticalSectionEx(section);
  // Older systems give every section its debug information.
  InitializeCriticalSection(section);
  return true;
}

}  // namespace faultbay
