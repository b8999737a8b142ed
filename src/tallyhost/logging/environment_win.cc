#include <windows.h>

#include "logging/environment.h"

namespace sablewick::logging {

// getenv reads our C runtime's copy, which misses what the host has set since its start.
std::optional<std::string> ReadEnvironmentVariable(const char* name) {
  std::string value(1, '\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableA(name, value.data(), value.size());
    if (size == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
    const bool fitted = size < value.size();
    value.resize(size);
    if (fitted) return value;
  }
}

}  // namespace sablewick::logging
