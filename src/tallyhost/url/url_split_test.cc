#include "url/url_split.h"

#include "gtest/gtest.h"
#include "url/url_testing.h"

namespace url {
namespace {

void ExpectSplits(std::span<const Case> cases, UrlComponents (*split)(std::string_view)) {
  for (const Case& c : cases) EXPECT_EQ(Describe(c.input, split(c.input)), c.expected) << c.input;
}

TEST(UrlSplit, StandardUrls) {
  constexpr Case kCases[] = {
      {"", ""},
      {" \x01 ", ""},
      {" \x1fhttp://host/ \x01", "scheme(http) host(host) path(/)"},
      {"http://h/\xA0", "scheme(http) host(h) path(/\xA0)"},
      {" host/p", "host(host) path(/p)"},
      {"://h", "scheme() host(h)"},
      {"http:host", "scheme(http) host(host)"},
      {"http:\\/\\host\\p", "scheme(http) host(host) path(\\p)"},
      {"http://a@b@c/", "scheme(http) user(a@b) host(c) path(/)"},
      {"http://u:p:q@h:1", "scheme(http) user(u) password(p:q) host(h) port(1)"},
      {"http://:@", "scheme(http) user() password()"},
      {"http://h:", "scheme(http) host(h) port()"},
      {"http://:80", "scheme(http) port(80)"},
      {"http://a:b:1", "scheme(http) host(a:b) port(1)"},
      {"http://[::1]:8080", "scheme(http) host([::1]) port(8080)"},
      {"http://[::1]", "scheme(http) host([::1])"},
      {"http://[::1", "scheme(http) host([::1)"},
      {"http://a:b]", "scheme(http) host(a:b])"},
      {"http://h/p?a#b?c#", "scheme(http) host(h) path(/p) query(a) ref(b?c#)"},
      {"http://h?a@b/", "scheme(http) host(h) query(a@b/)"},
      {"http://h#", "scheme(http) host(h) ref()"},
  };
  ExpectSplits(kCases, SplitStandardUrl);
}

TEST(UrlSplit, FileUrls) {
  constexpr Case kCases[] = {
      {"", ""},
      {"file:", "scheme(file)"},
      {"file:////", "scheme(file)"},
      {"file:///C:/foo?q#r", "scheme(file) path(/C:/foo) query(q) ref(r)"},
      {"file:///dir/x", "scheme(file) path(/dir/x)"},
      {"file:c|/x", "scheme(file) path(c|/x)"},
      {"file://C:/x", "scheme(file) path(/C:/x)"},
      {"file://server/share/x", "scheme(file) host(server) path(/share/x)"},
      {"file:////server/x", "scheme(file) host(server) path(/x)"},
      {"file:/dir/x", "scheme(file) host(dir) path(/x)"},
      {"file://server?q", "scheme(file) host(server?q)"},
      {"file://server/C:/x", "scheme(file) path(/C:/x)"},
      {"\\\\server\\a:b:c", "path(\\a:b:c)"},
      {"\\\\server\\share:x", "host(server) path(\\share:x)"},
      {" C:\\dir ", "path(C:\\dir)"},
      {"/C:/x", "path(C:/x)"},
  };
  ExpectSplits(kCases, SplitFileUrl);
}

TEST(UrlSplit, FileSystemUrls) {
  constexpr Case kCases[] = {
      {"filesystem:http://h/temporary/dir/a.txt?q#r",
       "scheme(filesystem) path(/dir/a.txt) query(q) ref(r) "
       "inner{scheme(http) host(h) path(/temporary)}"},
      {"filesystem:http://h/temporary?x/y",
       "scheme(filesystem) path() query(x/y) inner{scheme(http) host(h) path(/temporary)}"},
      {"filesystem: FILE:///t\\x", "scheme(filesystem) path(\\x) inner{scheme(FILE) path(/t)}"},
      {"filesystem:http://h", "scheme(filesystem) inner{scheme(http) host(h)}"},
      {"filesystem:filesystem:http://h/t/", "scheme(filesystem)"},
      {"filesystem:data:x/y", "scheme(filesystem)"},
      {"filesystem::/t", "scheme(filesystem)"},
      {"filesystem:", "scheme(filesystem)"},
      {"filesystem", ""},
  };
  ExpectSplits(kCases, SplitFileSystemUrl);
}

TEST(UrlSplit, MailtoUrls) {
  constexpr Case kCases[] = {
      {"mailto:a@b?subject=x#y ", "scheme(mailto) path(a@b) query(subject=x#y)"},
      {"mailto:a#b", "scheme(mailto) path(a#b)"},
      {"mailto:?", "scheme(mailto) query()"},
      {"mailto:", "scheme(mailto)"},
      {"a@b", "path(a@b)"},
  };
  ExpectSplits(kCases, SplitMailtoUrl);
}

TEST(UrlSplit, PathUrlsKeepTrailingBlanksOnRequest) {
  constexpr Case kCases[] = {
      {" javascript:void(0) ", "scheme(javascript) path(void(0) )"},
      {"foo://h?q#r", "scheme(foo) path(//h) query(q) ref(r)"},
      {"about:", "scheme(about)"},
      {" text", "path(text)"},
      {"  ", ""},
  };
  ExpectSplits(kCases, [](std::string_view text) { return SplitPathUrl(text, false); });
}

TEST(UrlComponents, EndPositionCountsATrailingDelimiter) {
  for (const std::string_view text : {"", "http:", "http://u@", "http://u:p@", "http://u@h",
                                      "http://h:1", "http://h/p", "http://h?q", "http://h#r"}) {
    EXPECT_EQ(SplitStandardUrl(text).EndPosition(), std::ssize(text)) << text;
  }
}

}  // namespace
}  // namespace url
