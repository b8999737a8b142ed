#pragma once

#include <optional>
#include <string>

namespace sablewick::logging {

// Returns the present value of an environment variable, or nothing if it is not set.
std::optional<std::string> ReadEnvironmentVariable(const char* name);

}  // namespace sablewick::logging
