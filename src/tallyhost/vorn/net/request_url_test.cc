#include "vorn/net/request_url.h"

#include <gtest/gtest.h>

#include <optional>

#include "absl/strings/str_join.h"

namespace vorn::net {
namespace {

std::string Pieces(const RequestUrl& url) {
  return absl::StrJoin(std::tuple(url.GetScheme(), url.GetHost(), url.GetEffectivePort(),
                                  url.GetPath(), url.GetQuery(), url.GetFragment()),
                       "|");
}

TEST(RequestUrl, HandsOutCanonicalComponents) {
  constexpr std::pair<const char*, const char*> kCases[] = {
      {"https://h/log?hasfast=true", "https|h|443|/log|hasfast=true|"},
      {"HTTP://Host:8080/a/../b?#f", "http|host|8080|/b||f"},
      {"http://h:65536/", "http|h|-2|/||"},
      {"other:text", "other||-1|text||"},
      {"no url", "||-1|||"},
  };
  for (const auto& [text, pieces] : kCases) EXPECT_EQ(Pieces(RequestUrl(text)), pieces) << text;
}

TEST(RequestUrl, ACopyOutlivesItsSource) {
  std::optional<RequestUrl> source(std::in_place, "http://Host/path, not this", 16);
  RequestUrl copy("");
  copy = *source;
  source.reset();
  EXPECT_EQ(testing::PrintToString(copy), "http://host/path");
}

}  // namespace
}  // namespace vorn::net
