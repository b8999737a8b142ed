#pragma once

#include <string_view>

#include "url/canon_output.h"
#include "url/url_components.h"

namespace url {

// Appends the canonical form of any text to `output`, sets `written` to its ranges there, and
// returns whether it is a valid URL. Windows paths count as "file" URLs; other text without a
// scheme writes nothing. Trailing blanks are dropped, but those of a URL whose scheme has no rules
// of its own only with `trim_path_url_end`. A URL that outgrows the buffer's limit is invalid.
bool CanonicalizeUrl(std::string_view text, bool trim_path_url_end, CanonOutput& output,
                     UrlComponents& written);

// The assemblers do the same for text that the matching splitter has cut into `parts`.
bool CanonStandardUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                      UrlComponents& written);
bool CanonFileUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                  UrlComponents& written);
bool CanonFileSystemUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                        UrlComponents& written);
bool CanonMailtoUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                    UrlComponents& written);
bool CanonPathUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                  UrlComponents& written);

}  // namespace url
