// What the tests of this folder share.

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "gtest/gtest.h"
#include "url/canon_output.h"
#include "url/url_components.h"

namespace url {

inline constexpr bool kInvalid = false;

struct Case {
  std::string_view input;
  std::string_view expected;
  bool valid = true;
};

// Runs `canonicalize(input, output)` on each case. The output already holds text that looks like
// the start of a path or an escape, and that has to stay as it is.
template <typename Canonicalizer>
void ExpectCases(std::span<const Case> cases, Canonicalizer canonicalize) {
  constexpr std::string_view kEarlierText = "/x/%";
  for (const auto& [input, expected, valid] : cases) {
    SCOPED_TRACE(absl::CHexEscape(input));
    RawCanonOutput<8> output;
    output.Append(kEarlierText);
    EXPECT_EQ(canonicalize(input, output), valid);
    EXPECT_EQ(output.view(), absl::StrCat(kEarlierText, expected));
  }
}

// Lists the components that are present, such as "scheme(http) host(h) query()".
inline std::string Describe(std::string_view text, const UrlComponents& parts) {
  const std::pair<std::string_view, ComponentRange> named[] = {
      {"scheme", parts.scheme}, {"user", parts.username}, {"password", parts.password},
      {"host", parts.host},     {"port", parts.port},     {"path", parts.path},
      {"query", parts.query},   {"ref", parts.ref},
  };
  std::string list;
  for (const auto& [name, range] : named) {
    if (range == ComponentRange()) continue;
    absl::StrAppend(&list, list.empty() ? "" : " ", name, "(", range.In(text), ")");
  }
  if (parts.inner) absl::StrAppend(&list, " inner{", Describe(text, *parts.inner), "}");
  return list;
}

inline std::string Repeat(std::string_view text, size_t count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

}  // namespace url
