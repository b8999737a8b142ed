/*
 * Turns host text into IPv4 or IPv6 bytes and writes the bytes back in canonical form.
 * CanonIPAddress tries IPv4 first, then the bracketed form, and last decides whether a host that
 * is neither is a name or a broken address. The IPv6 reader calls the IPv4 reader for a tail that
 * is no plain group, and both IPv6 directions work on a list of 16-bit groups.
 */
#include "url/ip_address.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "absl/strings/str_split.h"
#include "absl/strings/strip.h"
#include "url/char_class.h"

namespace url {
namespace {

constexpr size_t kIPv4Bytes = std::tuple_size_v<IPv4Address>;
constexpr size_t kIPv6Groups = std::tuple_size_v<IPv6Address> / 2;
constexpr size_t kMaxGroupDigits = 4;

using Groups = std::vector<uint16_t>;

// Returns nothing when a character is not among `digits`. All values that do not fit in 32 bits
// come out as 2^32.
std::optional<uint64_t> ReadNumber(std::string_view text, CharClass digits, uint64_t base) {
  uint64_t value = 0;
  for (const char c : text) {
    if (!IsIn(digits, c)) return std::nullopt;
    // The cap keeps the product from wrapping, since 2^32 * 16 fits easily in 64 bits. Once
    // reached it holds for whatever digits follow, and the value is then too large for four bytes.
    value = std::min(value * base + HexDigitValue(c), uint64_t{1} << 32);
  }
  return value;
}

std::optional<uint64_t> ReadIPv4Part(std::string_view part) {
  if (part.empty()) return std::nullopt;
  // A bare "0x" counts as 0, because ReadNumber returns 0 when there are no digits.
  if (absl::StartsWithIgnoreCase(part, "0x")) {
    return ReadNumber(part.substr(2), CharClass::kHexDigit, 16);
  }
  return part.starts_with('0') ? ReadNumber(part, CharClass::kOctalDigit, 8)
                               : ReadNumber(part, CharClass::kDecimalDigit, 10);
}

// Returns false when the value needs more bytes than there are.
bool StoreBigEndian(uint64_t value, std::span<uint8_t> bytes) {
  // What remains of the value after the loop did not fit: 256 in one byte stores 0 and leaves 1.
  for (size_t i = bytes.size(); i-- > 0; value >>= 8) bytes[i] = static_cast<uint8_t>(value);
  return value == 0;
}

Groups ToGroups(std::span<const uint8_t> bytes) {
  Groups groups;
  for (size_t i = 0; i < bytes.size(); i += 2) groups.push_back(bytes[i] << 8 | bytes[i + 1]);
  return groups;
}

// Reads the groups on one side of a "::", or of a whole address that has none.
std::optional<Groups> ReadGroups(std::string_view text, bool may_end_in_ipv4) {
  Groups groups;
  // Nothing may stand on either side of a "::". Splitting empty text would give one empty piece,
  // which the loop refuses as a stray colon.
  if (text.empty()) return groups;
  for (const std::string_view piece : absl::StrSplit(text, ':')) {
    if (piece.empty() || groups.size() == kIPv6Groups) return std::nullopt;
    if (const std::optional<uint64_t> group = ReadNumber(piece, CharClass::kHexDigit, 16)) {
      if (piece.size() > kMaxGroupDigits) return std::nullopt;
      groups.push_back(static_cast<uint16_t>(*group));
      continue;
    }
    // The pieces are views into the text, so the last one ends where the text ends.
    const bool is_last = piece.data() + piece.size() == text.data() + text.size();
    const IPv4Reading tail = ReadIPv4Address(piece);
    if (!may_end_in_ipv4 || !is_last || tail.kind != HostKind::IPv4) return std::nullopt;
    // These two groups can bring the count to nine, which the callers must refuse.
    for (const uint16_t group : ToGroups(tail.address)) groups.push_back(group);
  }
  return groups;
}

// Reads the text between the brackets, with the zeros that a "::" stands for filled in.
std::optional<Groups> ReadExpandedGroups(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap == std::string_view::npos) return ReadGroups(text, /*may_end_in_ipv4=*/true);

  std::optional<Groups> groups = ReadGroups(text.substr(0, gap), /*may_end_in_ipv4=*/false);
  const std::optional<Groups> rest = ReadGroups(text.substr(gap + 2), /*may_end_in_ipv4=*/true);
  // A "::" stands for at least one group, so eight written groups are too many. The check also
  // keeps the subtraction below from wrapping.
  if (!groups || !rest || groups->size() + rest->size() >= kIPv6Groups) return std::nullopt;
  // For 1::2:3 this grows one group to six by adding five zeros, and the two groups after the gap
  // then make eight.
  groups->resize(kIPv6Groups - rest->size());
  groups->insert(groups->end(), rest->begin(), rest->end());
  return groups;
}

// The first of the longest runs of zeros.
std::span<const uint16_t> LongestZeroRun(std::span<const uint16_t> groups) {
  std::span<const uint16_t> longest;
  size_t run = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    run = groups[i] == 0 ? run + 1 : 0;
    // The strict comparison lets the first of two equal runs win.
    if (run > longest.size()) longest = groups.subspan(i + 1 - run, run);
  }
  return longest;
}

void WriteGroups(std::span<const uint16_t> groups, CanonOutput& output) {
  output.Append(absl::StrJoin(groups, ":", [](std::string* text, uint16_t group) {
    absl::StrAppend(text, absl::Hex(group));
  }));
}

}  // namespace

IPv4Reading ReadIPv4Address(std::string_view host) {
  if (host.empty()) return {};
  if (!std::ranges::all_of(host, [](char c) { return IsIn(CharClass::kIPv4, c); })) return {};

  absl::InlinedVector<uint64_t, kIPv4Bytes> values;
  // Only one dot is stripped, so "1.2.." still has an empty part and is a name.
  for (const std::string_view part : absl::StrSplit(absl::StripSuffix(host, "."), '.')) {
    const std::optional<uint64_t> value = ReadIPv4Part(part);
    if (!value || values.size() == kIPv4Bytes) return {};
    values.push_back(*value);
  }

  IPv4Address address{};
  for (size_t i = 0; i < values.size(); ++i) {
    // In 1.65536 the last number has three bytes to fill. They become 1, 0 and 0, which gives
    // 1.1.0.0.
    const size_t width = i + 1 < values.size() ? 1 : kIPv4Bytes - i;
    if (!StoreBigEndian(values[i], std::span(address).subspan(i, width))) return {HostKind::Broken};
  }
  return {HostKind::IPv4, address, static_cast<int>(values.size())};
}

std::optional<IPv6Address> ReadIPv6Address(std::string_view host) {
  if (!absl::ConsumePrefix(&host, "[") || !absl::ConsumeSuffix(&host, "]")) return std::nullopt;
  const std::optional<Groups> groups = ReadExpandedGroups(host);
  if (!groups || groups->size() != kIPv6Groups) return std::nullopt;

  IPv6Address address{};
  for (size_t i = 0; i < kIPv6Groups; ++i) {
    StoreBigEndian((*groups)[i], std::span(address).subspan(2 * i, 2));
  }
  return address;
}

void WriteIPv4Address(const IPv4Address& address, CanonOutput& output) {
  output.Append(absl::StrJoin(address, "."));
}

void WriteIPv6Address(const IPv6Address& address, CanonOutput& output) {
  const Groups groups = ToGroups(address);
  const std::span<const uint16_t> zeros = LongestZeroRun(groups);
  // A lone zero group is written as 0. Returning here also keeps an empty run, which points
  // nowhere, out of the pointer ranges below.
  if (zeros.size() < 2) return WriteGroups(groups, output);
  WriteGroups({groups.data(), zeros.data()}, output);
  output.Append("::");
  WriteGroups({zeros.data() + zeros.size(), groups.data() + groups.size()}, output);
}

HostInfo CanonIPAddress(std::string_view host, CanonOutput& output) {
  const int32_t begin = output.length();
  const IPv4Reading ipv4 = ReadIPv4Address(host);
  if (ipv4.kind == HostKind::IPv4) {
    WriteIPv4Address(ipv4.address, output);
    HostInfo info{HostKind::IPv4, output.RangeFrom(begin)};
    std::ranges::copy(ipv4.address, info.address.begin());
    return info;
  }
  if (const std::optional<IPv6Address> ipv6 = ReadIPv6Address(host)) {
    output.Append('[');
    WriteIPv6Address(*ipv6, output);
    output.Append(']');
    return {HostKind::IPv6, output.RangeFrom(begin), *ipv6};
  }
  // A colon or bracket has no place in a name, so such a host is broken once the IPv6 reader has
  // refused it. For other text the verdict of the IPv4 reader stands.
  const bool resembles_ipv6 = host.find_first_of(":[]") != std::string_view::npos;
  return {resembles_ipv6 ? HostKind::Broken : ipv4.kind, {}};
}

}  // namespace url
