#pragma once

#include <windows.h>

namespace faultbay {

// Initializes `section` so that it carries debug information, through which another process can
// find this one's locks. Logs a failure.
bool InitializeDebugCriticalSection(CRITICAL_SECTION* section);

}  // namespace faultbay
