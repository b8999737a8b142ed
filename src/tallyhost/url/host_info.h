#pragma once

#include <array>
#include <cstdint>

#include "url/url_components.h"

namespace url {

enum class HostKind {
  Name,    // An ordinary host name, or no host at all.
  Broken,  // A host without a canonical form.
  IPv4,
  IPv6,
};

struct HostInfo {
  HostKind kind = HostKind::Name;

  // Where the host was written.
  ComponentRange range;

  // In network order. An IPv4 address takes the first four bytes.
  std::array<uint8_t, 16> address{};
};

}  // namespace url
