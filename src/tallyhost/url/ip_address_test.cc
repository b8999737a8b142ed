/*
 * Checks CanonIPAddress by the kind it reports and the text it appends, first for hosts that are
 * addresses and then for names and broken addresses, which must append nothing. The last test
 * looks at the address bytes and the part count directly.
 */
#include "url/ip_address.h"

#include <initializer_list>

#include "gtest/gtest.h"
#include "url/url_testing.h"

namespace url {
namespace {

void ExpectAddresses(HostKind kind, std::span<const Case> cases) {
  ExpectCases(cases, [kind](std::string_view input, CanonOutput& output) {
    return CanonIPAddress(input, output).kind == kind;
  });
}

void ExpectNoAddresses(HostKind kind, std::initializer_list<std::string_view> hosts) {
  for (const std::string_view host : hosts) {
    // A fresh output for each host ties a stray write to the host that caused it.
    RawCanonOutput<64> output;
    EXPECT_EQ(CanonIPAddress(host, output).kind, kind) << host;
    EXPECT_EQ(output.view(), "") << host;
  }
}

TEST(IPAddress, ReadsEveryIPv4Form) {
  // The number 2130706433 is 0x7F000001, so its four bytes are 127, 0, 0 and 1. In 1.2.65535 the
  // last number fills two bytes with 255.
  constexpr Case kCases[] = {
      {"127.0.0.1", "127.0.0.1"},  {"0X7f.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"}, {"0177.0.0.01", "127.0.0.1"},
      {"1.65536", "1.1.0.0"},      {"1.2.65535", "1.2.255.255"},
      {"1.2.3.4.", "1.2.3.4"},     {"0xffffffff", "255.255.255.255"},
      {"0x.0", "0.0.0.0"},         {"0x000000000000000000001", "0.0.0.1"},
  };
  ExpectAddresses(HostKind::IPv4, kCases);
}

TEST(IPAddress, WritesTheShortestIPv6Form) {
  constexpr Case kCases[] = {
      {"[::]", "[::]"},
      {"[0:0:0:0:0:0:0:1]", "[::1]"},
      {"[00A:0::]", "[a::]"},
      {"[2001:DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},
      {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
      {"[1::2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},
      {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
      {"[1:2:3:4:5:6:0x7f.1]", "[1:2:3:4:5:6:7f00:1]"},
      {"[::0x10203]", "[::1:203]"},
  };
  ExpectAddresses(HostKind::IPv6, kCases);
}

TEST(IPAddress, LeavesNamesAlone) {
  // The word cafe has only hexadecimal letters, but without 0x it is no number.
  ExpectNoAddresses(HostKind::Name,
                    {std::string_view(), "", ".", ".1.2", "1..2", "1.2..", "1.2.3.4.5", "1.2.3.4..",
                     "09.1.1.1", "0xg", "1x", "cafe", "12345678901234567890.de", "256.1.1.1.1"});
}

TEST(IPAddress, RejectsBrokenAddresses) {
  // In 1.16777216 the last number is 2^24, one more than its three bytes can hold.
  ExpectNoAddresses(HostKind::Broken, {"256.1.1.1", "1.2.3.256", "1.16777216", "4294967296",
                                       "0x100000000", "0x10000000000000001"});
  // Brackets and colons rule out a name, so these are broken even where a part is missing. The
  // last row has seven groups and an IPv4 tail worth two, nine in all.
  ExpectNoAddresses(HostKind::Broken, {"[]",
                                       "[",
                                       "a]",
                                       "a:b",
                                       "[a:b",
                                       "::1",
                                       "[1::2::3]",
                                       "[:::]",
                                       "[:1::]",
                                       "[::1:]",
                                       "[12345::1]",
                                       "[::g]",
                                       "[1:2:3:4:5:6:7]",
                                       "[1:2:3:4:5:6:7:8:9]",
                                       "[1:2:3:4::5:6:7:8]",
                                       "[1.2.3.4]",
                                       "[1.2.3.4::]",
                                       "[::1.2.3.4:5]",
                                       "[::1.2.3.256]",
                                       "[1:2:3:4:5:6:7:1.2.3.4]"});
}

TEST(IPAddress, ReportsTheBytesInNetworkOrder) {
  RawCanonOutput<64> output;
  // The number 0x20304 fills three bytes with 2, 3 and 4. The twelve bytes that IPv4 does not use
  // must stay zero.
  EXPECT_EQ(CanonIPAddress("1.0x20304", output).address, (IPv6Address{1, 2, 3, 4}));
  EXPECT_EQ(CanonIPAddress("[102:304::]", output).address, (IPv6Address{1, 2, 3, 4}));
  // The trailing dot does not count as a part.
  EXPECT_EQ(ReadIPv4Address("1.2.").part_count, 2);
}

}  // namespace
}  // namespace url
