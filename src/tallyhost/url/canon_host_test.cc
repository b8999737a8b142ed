/*
 * Runs hosts through CanonHost and compares the text and the validity with tables of expected
 * results. A case marked kInvalid still states the text that has to be written. ConvertHostToAscii
 * is also called directly, to reach its growth and its input limit without the escaping around it.
 */
#include "url/canon_host.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "url/url_idna_icu.h"
#include "url/url_testing.h"

namespace url {
namespace {

bool WriteHost(std::string_view input, CanonOutput& output) {
  HostInfo info;
  return CanonHost(input, output, info);
}

// This comes first so that the threads also race to set ICU up.
TEST(CanonHost, ConvertsOnManyThreadsAtOnce) {
  constexpr Case kCases[] = {{"BÜCHER", "xn--bcher-kva"}};
  std::vector<std::jthread> threads;
  // The threads join when the vector is destroyed, which happens before kCases goes away.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { ExpectCases(kCases, WriteHost); });
}

TEST(CanonHost, AsciiNames) {
  // Escapes are decoded once: "%2541" becomes "%41", whose percent sign is escaped again.
  // Addresses are looked for afterwards, so "%31.0x2" is read as "1.0x2".
  constexpr Case kCases[] = {
      {"", ""},
      {"HoSt-1.X_+", "host-1.x_+"},
      {" !\"#$&'()*,<=>@`{|}", "%20%21%22%23%24%26%27%28%29%2A%2C%3C%3D%3E%40%60%7B%7C%7D"},
      {"a^b", "a%5Eb", kInvalid},
      {"a~b", "a%7Eb", kInvalid},
      {"\x01/;?\\\x7F", "%01%2F%3B%3F%5C%7F", kInvalid},
      {"a%41b%2a", "aab%2A"},
      // ICU would reject the empty label.
      {"a..%62", "a..b"},
      {"a%2fb", "a%2Fb", kInvalid},
      {"a%4", "a%254", kInvalid},
      {"%2541", "%2541", kInvalid},
      {"%31.0x2", "1.0.0.2"},
  };
  ExpectCases(kCases, WriteHost);
}

TEST(CanonHost, InternationalNames) {
  // In the last case ICU returns "%c3%bc". Decoding that gives non-ASCII bytes, so the output is
  // rewound and ICU's text is kept with its escapes.
  constexpr Case kCases[] = {
      {"Bu\u0308cher\u3002Example.", "xn--bcher-kva.example."},
      {"faß", "fass"},
      {"a\u200Db\u00AD", "ab"},
      {"\U0001F600", "xn--e28h"},
      {"%E4%BD%A0%E5%A5%BD", "xn--6qq79v"},
      {"ü.a_b*c", "xn--tda.a_b%2Ac"},
      {"\uFF11\uFF12\uFF17.\uFF11", "127.0.0.1"},
      {"\xFF", "%EF%BF%BD", kInvalid},
      {"A%FFB", "a%EF%BF%BDb", kInvalid},
      {"ü%", "ü%25", kInvalid},
      {"A \u05D0", "A%20%D7%90", kInvalid},
      {"ü..a", "%C3%BC..a", kInvalid},
      {"\u00AD", "%C2%AD", kInvalid},
      // Full-width forms become ASCII, which is then decoded and checked like any other.
      {"\uFF05\uFF14\uFF11", "a"},
      {"a\uFF0Fb", "a%2Fb", kInvalid},
      {"\uFF05C3\uFF05BC", "%c3%bc", kInvalid},
  };
  ExpectCases(kCases, WriteHost);
}

// With 61 letters at the end the converted name has 3 * 64 + 61 = 253 characters; one more fails.
TEST(CanonHost, LimitsTheLengthOfTheConvertedName) {
  const auto name = [](std::string_view letter, size_t last_label) {
    return Repeat(Repeat(letter, 63) + ".", 3) + Repeat(letter, last_label);
  };
  constexpr std::string_view kBoldA = "\U0001D400";
  RawCanonOutput<8> output;
  EXPECT_TRUE(WriteHost(name(kBoldA, 61), output));
  EXPECT_EQ(output.view(), name("a", 61));
  EXPECT_FALSE(WriteHost(name(kBoldA, 62), output));
}

TEST(ConvertHostToAscii, GrowsTheOutputAndBoundsTheInput) {
  std::u16string host = u"bücher";
  // Soft hyphens vanish in the conversion, so this input is exactly at the limit and still yields
  // only 13 units.
  host.resize(kMaxInternationalHostLength, u'\u00AD');
  RawCanonOutputW<4> output;
  EXPECT_TRUE(ConvertHostToAscii(host, output));
  EXPECT_TRUE(output.view() == u"xn--bcher-kva");
  EXPECT_FALSE(ConvertHostToAscii(host + u'\u00AD', output));
}

}  // namespace
}  // namespace url
