/*
 * Runs CanonicalUrl over tables that pair raw input with the canonical text, validity, component
 * ranges or port it must yield. A row marked kInvalid still checks the spec, because a rejected
 * URL keeps readable text. The tables are grouped by family of scheme, as the families follow
 * different rules. The last tests cover ownership of the inner URL and inputs of about two
 * megabytes.
 */
#include "url/canonical_url.h"

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "url/url_testing.h"

namespace url {
namespace {

using namespace std::string_view_literals;

// A failing row prints its input and the loop goes on, so one run shows all rows that are off.
void ExpectUrls(std::span<const Case> cases) {
  for (const auto& [input, expected, valid] : cases) {
    const CanonicalUrl url(input);
    EXPECT_EQ(url.Spec(), expected) << input;
    EXPECT_EQ(url.IsValid(), valid) << input;
  }
}

std::string ComponentsOf(const CanonicalUrl& url) { return Describe(url.Spec(), url.Components()); }

TEST(CanonicalUrl, StandardUrls) {
  // A port is dropped only when it is the default of its own scheme: https drops 443 but keeps 80,
  // and quic-transport has no default, so its 443 stays. In a@b:c@bücher the last '@' ends the
  // user info and the earlier one becomes %40. The second row needs its sv suffix, since a plain
  // literal would end at the \0.
  constexpr Case kCases[] = {
      {"HTTP://HoSt:80/a/../b?q#f", "http://host/b?q#f"},
      {" ht\ttp://ho\nst/\r \0"sv, "http://host/"},
      {"https://h:443", "https://h/"},
      {"https://h:80?", "https://h:80/?"},
      {"http:/h", "http://h/"},
      {"http:\\\\h:", "http://h/"},
      {"http://:@h", "http://h/"},
      {"http://a@b:c@bücher", "http://a%40b:c@xn--bcher-kva/"},
      {"http://[0::1]:443", "http://[::1]:443/"},
      {"ftp://h:21/", "ftp://h/"},
      {"gopher://h:70/", "gopher://h/"},
      {"ws://h:80/", "ws://h/"},
      {"wss://h:443/", "wss://h/"},
      {"http-so://h:80/", "http-so://h/"},
      {"quic-transport://h:443/", "quic-transport://h:443/"},
      {"http://", "http:", kInvalid},
      {"http://?q", "http:/?q", kInvalid},
      {"http://u@:81", "http://u@:81/", kInvalid},
      {"http://1.2.3.256/", "http://1.2.3.256/", kInvalid},
      {"http://a^b:81/ x", "http://a%5Eb:81/%20x", kInvalid},
      {"http://h:99999", "http://h:99999/", kInvalid},
      {"http://h/%00?q", "http://h/%00?q", kInvalid},
  };
  ExpectUrls(kCases);
}

TEST(CanonicalUrl, FileUrlsAndWindowsPaths) {
  // A drive is written as an uppercase letter and ':', even when it came as c|. The ".." after a
  // drive does not remove it, and a host in front of it is dropped.
  constexpr Case kCases[] = {
      {"C:\\dir\\a.txt", "file:///C:/dir/a.txt"},
      {"c|", "file:///C:/"},
      {"\\/Server\\share\\x", "file://server/share/x"},
      {"FILE:///c|/x?q#r", "file:///C:/x?q#r"},
      {"file:///C:/../x", "file:///C:/x"},
      {"file://server/c:x", "file:///C:/x"},
      {"file:", "file:///"},
      {"file://host:80/", "file://host:80/", kInvalid},
      {"file:///%00", "file:///%00", kInvalid},
      // Only the very first bytes make a Windows path.
      {" C:\\dir", "c:\\dir"},
      {" //server/x", "", kInvalid},
  };
  ExpectUrls(kCases);
}

TEST(CanonicalUrl, FileSystemUrls) {
  constexpr Case kCases[] = {
      {"FileSystem:HTTP://H:80/temporary/../a?q#r", "filesystem:http://h/temporary/a?q#r"},
      {"filesystem:https://h/temporary", "filesystem:https://h/temporary/"},
      {"filesystem:FILE://server/temporary/a", "filesystem:file:///temporary/a"},
      {"filesystem:http://h/", "filesystem:http://h//", kInvalid},
      {"filesystem:http://a^b/t/", "filesystem:http://a%5Eb/t/", kInvalid},
      {"filesystem:http://h/t/%00", "filesystem:http://h/t/%00", kInvalid},
      {"filesystem:about:blank", "filesystem:", kInvalid},
  };
  ExpectUrls(kCases);
}

TEST(CanonicalUrl, MailtoUrls) {
  // Here '#' starts no fragment: the path keeps it and the query escapes it as %23. The second row
  // leaves out '?', which would begin the query.
  constexpr Case kCases[] = {
      {"MAILTO:A@B?subject=hi there#x", "mailto:A@B?subject=hi%20there%23x"},
      {"mailto: !\"#$%&'()*+,-./:;<=>@[\\]^_`{|}~\x7Fé",
       "mailto:%20!%22#$%&'()*+,-./:;%3C=%3E@[\\]^_%60%7B%7C%7D~%7F%C3%A9"},
      {"mailto:", "mailto:"},
      {"mailto:\xFF?q", "mailto:%EF%BF%BD?q", kInvalid},
  };
  ExpectUrls(kCases);
}

TEST(CanonicalUrl, OtherText) {
  // A tab is escaped as %09 after a lowercase data: but removed after DATA:. A scheme must begin
  // with a letter, hence the %31 for the 1 in 1abc.
  constexpr Case kCases[] = {
      {"about:blank", "about:blank"},
      {"JavaScript:alert(1) ", "javascript:alert(1)"},
      {"data:text/plain,a b\tc", "data:text/plain,a b%09c"},
      {"DATA:a\tb", "data:ab"},
      {"foo://H/../x?' #é", "foo://H/../x?' #%C3%A9"},
      {"foo:#\xFF", "foo:#%EF%BF%BD", kInvalid},
      {"1abc:x", "%31abc:x", kInvalid},
      {":x", ":x", kInvalid},
      {"nocolon", "", kInvalid},
      {{}, "", kInvalid},
  };
  ExpectUrls(kCases);
}

TEST(CanonicalUrl, ComponentsReferToTheSpec) {
  // An empty query or ref is present without text, whereas a dropped default port leaves no port
  // at all. An invalid port such as x keeps its range.
  constexpr Case kCases[] = {
      {" HTTP:u u:p@0x7f.1:081/a/../b?q q#r",
       "scheme(http) user(u%20u) password(p) host(127.0.0.1) port(81) path(/b) query(q%20q) "
       "ref(r)"},
      {"http://h:80?#", "scheme(http) host(h) path(/) query() ref()"},
      {"http://a^b:x", "scheme(http) host(a%5Eb) port(x) path(/)"},
      {"http://", "scheme(http)"},
      {"c:x", "scheme(file) path(/C:/x)"},
      {"mailto:a?q", "scheme(mailto) path(a) query(q)"},
      {"mailto:", "scheme(mailto)"},
      {"foo:p?q#r", "scheme(foo) path(p) query(q) ref(r)"},
      {"filesystem:file:///t/a", "scheme(filesystem) path(/a) inner{scheme(file) path(/t)}"},
      {"filesystem:http://h/", "scheme(filesystem) path(/)"},
  };
  for (const Case& c : kCases) EXPECT_EQ(ComponentsOf(CanonicalUrl(c.input)), c.expected);
}

TEST(CanonicalUrl, EffectivePort) {
  // The values -1 and -2 are kNoPort and kInvalidPort. Port 0 is a real port and must not pass for
  // a missing one. The scheme foo is not standard, so the :1 after its host is not read as a port.
  constexpr std::pair<std::string_view, int> kCases[] = {
      {"HTTP://h", 80},
      {"https://h", 443},
      {"ftp://h", 21},
      {"gopher://h", 70},
      {"ws://h", 80},
      {"wss://h", 443},
      {"http-so://h", 80},
      {"https-so://h", 443},
      {"http://h:8080", 8080},
      {"http://h:0", 0},
      {"http://", 80},
      {"http://h:99999", -2},
      {"quic-transport://h", -1},
      {"quic-transport://h:443", 443},
      {"foo://h:1", -1},
      {"file://h/", -1},
      {"", -1},
  };
  for (const auto& [input, port] : kCases) {
    EXPECT_EQ(CanonicalUrl(input).EffectivePort(), port) << input;
  }
}

TEST(CanonicalUrl, ACopyHasItsOwnInnerUrl) {
  auto original = std::make_unique<CanonicalUrl>("filesystem:http://h:81/temporary/a.txt?q");
  CanonicalUrl copy = *original;
  EXPECT_NE(copy.InnerUrl(), original->InnerUrl());
  // With the original gone, a copy that merely shared its inner URL would be left with a dangling
  // one.
  original.reset();

  ASSERT_NE(copy.InnerUrl(), nullptr);
  // The source belongs to the target here, so the assignment must not free the inner URL before it
  // has finished reading it.
  copy = *copy.InnerUrl();
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.Spec(), "http://h:81/temporary");
  EXPECT_EQ(ComponentsOf(copy), "scheme(http) host(h) port(81) path(/temporary)");
  EXPECT_EQ(copy.InnerUrl(), nullptr);
}

// Each of these invites a quadratic algorithm, here or inside ICU.
TEST(CanonicalUrl, CopesWithMegabytes) {
  // Unescaping the %41 in "%%41B" leaves "%AB", which looks like a new escape. The two combining
  // marks stand in the reverse of their canonical order, so normalization has to sort one very
  // long run.
  constexpr struct {
    std::string_view prefix, repeated;
    bool valid;
  } kCases[] = {
      {"http://h", "/a/..", true},
      {"http://h/", "%%41B", true},
      {"http://h?", "\xFF\t", true},
      {"http://", "1.", true},
      {"http://", "9", false},
      {"http://[", "1:", false},
      {"http://", "ü.", false},
      {"http://a", "\u0301\u0316", false},
      {"filesystem:", "filesystem:", false},
  };
  for (const auto& [prefix, repeated, valid] : kCases) {
    // Dividing by the size keeps the inputs equally long, for example 400,000 copies of "/a/..".
    const std::string text = absl::StrCat(prefix, Repeat(repeated, 2'000'000 / repeated.size()));
    EXPECT_EQ(CanonicalUrl(text).IsValid(), valid) << prefix << repeated;
  }
}

}  // namespace
}  // namespace url
