#include <cstdlib>

#include "logging/environment.h"

namespace sablewick::logging {

std::optional<std::string> ReadEnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace sablewick::logging
