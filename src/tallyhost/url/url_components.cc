/*
 * Finds the end of a split URL and moves its ranges.
 */
#include "url/url_components.h"

namespace url {

// Later components are tried first, so the first valid one ends the URL. The extra 1 covers the
// delimiter after user info or a scheme: a lone "http:" ends at 5.
int32_t UrlComponents::EndPosition() const {
  for (const ComponentRange range : {ref, query, path, port, host}) {
    if (range.IsValid()) return range.end();
  }
  for (const ComponentRange range : {password, username, scheme}) {
    if (range.IsValid()) return range.end() + 1;
  }
  return 0;
}

void UrlComponents::Shift(int32_t offset) {
  for (ComponentRange* range : {&scheme, &username, &password, &host, &port, &path, &query, &ref}) {
    if (range->IsValid()) range->begin += offset;
  }
}

}  // namespace url
