#pragma once

#include <map>
#include <optional>
#include <string>

namespace vorn::net {

// The header lines of a request as WinINet takes them. Returns nothing if a name or a value holds
// CR, LF or NUL, with which it could add lines of its own or cut off those that follow.
std::optional<std::string> BuildHeaderBlock(const std::map<std::string, std::string>& headers);

}  // namespace vorn::net
