#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "url/canon_output.h"
#include "url/host_info.h"

namespace url {

// Both in network order.
using IPv4Address = std::array<uint8_t, 4>;
using IPv6Address = std::array<uint8_t, 16>;

struct IPv4Reading {
  // Name for text that is no address, Broken for an address with a number out of range.
  HostKind kind = HostKind::Name;

  // Set for the kind IPv4 alone.
  IPv4Address address{};
  int part_count = 0;
};

// Reads one to four decimal, octal ("0177") or hexadecimal ("0x7f") numbers between dots, of which
// the last fills all remaining bytes. One trailing dot is allowed.
IPv4Reading ReadIPv4Address(std::string_view host);

// Reads an address in brackets. Its last four bytes may be written as an IPv4 address.
std::optional<IPv6Address> ReadIPv6Address(std::string_view host);

// Writes dotted decimal.
void WriteIPv4Address(const IPv4Address& address, CanonOutput& output);

// Writes lowercase groups, the longest run of zeros as "::", and no brackets.
void WriteIPv6Address(const IPv6Address& address, CanonOutput& output);

// Tells the kind of a canonical host text, which must not lie in `output`. For an address it also
// appends the canonical form; for a name or a broken host it writes nothing.
HostInfo CanonIPAddress(std::string_view host, CanonOutput& output);

}  // namespace url
