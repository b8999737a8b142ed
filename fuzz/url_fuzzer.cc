// Canonicalizes arbitrary bytes and checks what every caller relies on.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "absl/log/check.h"
#include "url/canonical_url.h"

namespace {

void CheckRanges(const url::UrlComponents& parts, std::string_view spec) {
  int32_t previous_end = 0;
  for (const url::ComponentRange range : {parts.scheme, parts.username, parts.password, parts.host,
                                          parts.port, parts.path, parts.query, parts.ref}) {
    // A part equal to the default range is skipped and leaves `previous_end` alone, so the next
    // one is still held against the last part checked.
    if (range == url::ComponentRange()) continue;
    CHECK_GE(range.begin, previous_end);
    CHECK_GE(range.length, 0);
    CHECK_LE(range.end(), std::ssize(spec));
    previous_end = range.end();
  }
  // Inner ranges index the same `spec`, but their order is checked afresh from 0.
  if (parts.inner) CheckRanges(*parts.inner, spec);
}

void CheckUrl(const url::CanonicalUrl& url) {
  CheckRanges(url.Components(), url.Spec());
  if (url.InnerUrl() != nullptr) CheckUrl(*url.InnerUrl());

  const std::string_view scheme = url.Components().scheme.In(url.Spec());
  // Invalid URLs and other schemes get the range checks only.
  if (!url.IsValid() || (scheme != "http" && scheme != "https")) return;
  // Canonicalizing must be idempotent here: its own output has to come back valid and unchanged.
  const url::CanonicalUrl again(url.Spec());
  CHECK(again.IsValid()) << url.Spec();
  CHECK_EQ(again.Spec(), url.Spec());
  CHECK_EQ(again.EffectivePort(), url.EffectivePort());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckUrl(url::CanonicalUrl(reinterpret_cast<const char*>(data), size));
  return 0;
}
