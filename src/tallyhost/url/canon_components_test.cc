/*
 * Runs tables of inputs through the canonicalizers and compares the whole output, delimiters
 * included. ExpectCases takes a lambda that reports success, and rows marked kInvalid expect a
 * failure along with their output. The lambdas for query and ref return true, since those
 * functions report nothing. User info takes two inputs and has its ranges checked, so it has a
 * loop of its own.
 */
#include "url/canon_components.h"

#include "gtest/gtest.h"
#include "url/escape.h"
#include "url/url_testing.h"

namespace url {
namespace {

using namespace std::string_view_literals;

// The space, all 32 ASCII punctuation characters and DEL, in code order, so one row shows which of
// them a component escapes.
constexpr std::string_view kPunctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x7F";

TEST(CanonComponents, Scheme) {
  // A digit fails in first place alone, as "1abc" and "a+B-1.c" show. "h%74tp" fails too but keeps
  // its escape, so a second pass would not alter it.
  constexpr Case kCases[] = {
      {"HTTP", "http:"},
      {"a+B-1.c", "a+b-1.c:"},
      {"", ":", kInvalid},
      {"1abc", "%31abc:", kInvalid},
      {"h%74tp", "h%74tp:", kInvalid},
      {"a_ é\xFF", "a%5F%20%C3%A9%EF%BF%BD:", kInvalid},
  };
  ExpectCases(kCases, [](std::string_view input, CanonOutput& output) {
    ComponentRange written;
    return CanonScheme(input, output, written);
  });
}

TEST(CanonComponents, UserInfo) {
  constexpr struct {
    std::string_view username, password, expected, ranges;
  } kCases[] = {
      {"", "", "", ""},
      {"Me", "", "Me@", "user(Me)"},
      {"", "p:é", ":p%3A%C3%A9@", "user() password(p%3A%C3%A9)"},
  };
  for (const auto& [username, password, expected, ranges] : kCases) {
    RawCanonOutput<8> output;
    UrlComponents written;
    CanonUserInfo(username, password, output, written.username, written.password);
    EXPECT_EQ(output.view(), expected);
    // An empty username before a password has an empty range, "user()", whereas with both empty no
    // range is set.
    EXPECT_EQ(Describe(output.view(), written), ranges);
  }

  RawCanonOutput<8> output;
  UrlComponents written;
  CanonUserInfo(kPunctuation, "", output, written.username, written.password);
  EXPECT_EQ(output.view(),
            "%20!%22%23$%&%27()*+,-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~%7F@");
}

TEST(CanonComponents, Port) {
  // 4294967376 is 2^32 + 80 and would pass for the default port if the number wrapped at 32 bits.
  constexpr Case kCases[] = {
      {"", ""},
      {"80", ""},
      {"000000000080", ""},
      {"08080", ":8080"},
      {"000", ":0"},
      {"65535", ":65535"},
      {"65536", ":65536", kInvalid},
      {"000065536", ":000065536", kInvalid},
      {"4294967376", ":4294967376", kInvalid},
      {"8a", ":8a", kInvalid},
      {"+1", ":+1", kInvalid},
      {"-0", ":-0", kInvalid},
      {" 1\x7F\"é", ":%201%7F\"%C3%A9", kInvalid},
  };
  ExpectCases(kCases, [](std::string_view input, CanonOutput& output) {
    ComponentRange written;
    return CanonPort(input, 80, output, written);
  });
}

TEST(CanonComponents, Query) {
  // The sv suffix keeps the text behind a NUL, where a string_view made from a plain literal would
  // end. "%" passes unescaped, so existing escapes survive.
  constexpr Case kCases[] = {
      {"", "?"},
      {kPunctuation, "?%20!%22%23$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~%7F"},
      {"A\0é\xFF"sv, "?A%00%C3%A9%EF%BF%BD"},
  };
  ExpectCases(kCases, [](std::string_view input, CanonOutput& output) {
    ComponentRange written;
    CanonQuery(input, output, written);
    return true;
  });
}

TEST(CanonComponents, Ref) {
  constexpr Case kCases[] = {
      {"", "#"},
      {"a b\"#%\x7F", "#a b\"#%\x7F"},
      {"x\0y\x01\x1F"sv, "#xy%01%1F"},
      {"é\U0001F600\xFF", "#é\U0001F600\uFFFD"},
  };
  ExpectCases(kCases, [](std::string_view input, CanonOutput& output) {
    ComponentRange written;
    CanonRef(input, output, written);
    return true;
  });
}

TEST(CanonComponents, OpaqueComponentsAcceptOnlyCharacters) {
  // Some good rows sit at the edges of what is refused: U+D7FF and U+E000 around the surrogates,
  // U+FDCF and U+FDF0 around a block of noncharacters. U+FFFD in the input is a character like
  // others and causes no failure. "\xED\xA0\x80" would be a surrogate; its first two bytes begin
  // no well-formed sequence, so it gives three replacements.
  constexpr Case kCases[] = {
      {kPunctuation, kPunctuation},
      {"\0\x1F"sv, "%00%1F"},
      {"\uD7FF\uE000\uFDCF\uFDF0", "%ED%9F%BF%EE%80%80%EF%B7%8F%EF%B7%B0"},
      {"\uFFFD\U0010FFFD", "%EF%BF%BD%F4%8F%BF%BD"},
      // A noncharacter is replaced whole, as is the longest start of a well-formed sequence.
      {"\xEF\xB7\x90", "%EF%BF%BD", kInvalid},
      {"\xF0\x9F\xBF\xBE", "%EF%BF%BD", kInvalid},
      {"\xF0\x9F\x98x", "%EF%BF%BDx", kInvalid},
      {"\xE2\x82\xAC"sv.substr(0, 2), "%EF%BF%BD", kInvalid},
      {"\xC0\xAF", "%EF%BF%BD%EF%BF%BD", kInvalid},
      {"\xED\xA0\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD", kInvalid},
      {"\xF4\x90", "%EF%BF%BD%EF%BF%BD", kInvalid},
  };
  ExpectCases(kCases, [](std::string_view input, CanonOutput& output) {
    ComponentRange written;
    return CanonOpaqueComponent(input, std::nullopt, output, written);
  });
}

TEST(CanonComponents, InvalidUtf16TextPairsItsSurrogates) {
  RawCanonOutput<8> output;
  AppendEscapedInvalidText(u"\xD83D\xDE00 \xDE00\u0141\xD83D", output);
  // The first pair joins to U+1F600, four bytes in UTF-8. The second 0xDE00 and the last 0xD83D
  // have no partner, and each becomes U+FFFD.
  EXPECT_EQ(output.view(), "%F0%9F%98%80%20%EF%BF%BD%C5%81%EF%BF%BD");
}

}  // namespace
}  // namespace url
