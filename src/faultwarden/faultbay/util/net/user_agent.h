#pragma once

#include <string>

namespace faultbay {

// Names this library, WinHTTP and Windows, leaving out versions that cannot be read:
// "Faultbay/0.8.0 WinHTTP/10.0.19041.1 Windows_NT/10.0.19041.1 (x64)".
std::string UserAgent();

}  // namespace faultbay
