#pragma once

#include <map>
#include <string>

namespace crash_reporter {

// Keys and values in UTF-8.
using Annotations = std::map<std::string, std::string>;

}  // namespace crash_reporter
