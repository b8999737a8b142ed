// Splits URL text into components without checking or changing any of them. A splitter never fails:
// it leaves absent what it does not find. Each ignores spaces and control characters at both ends
// of the text, whose length must fit an int32_t.

#pragma once

#include <optional>
#include <string_view>

#include "url/canon_output.h"
#include "url/url_components.h"

namespace url {

// Returns the text without tabs and line breaks, except that a "data:" URL keeps them. The result
// refers to `text` or to `scratch`, which must be empty.
std::string_view StripUrlWhitespace(std::string_view text, CanonOutput& scratch);

// Everything between the leading blanks and the first ":", or nothing when there is no ":".
std::optional<ComponentRange> FindScheme(std::string_view text);

// For URLs with an authority: "http://user:password@host:port/path?query#ref".
UrlComponents SplitStandardUrl(std::string_view text);

// For "file" URLs, and for Windows drive and network paths, which have no scheme.
UrlComponents SplitFileUrl(std::string_view text);

// For "filesystem:http://host/type/path". The inner record ends with the first path segment; it is
// missing unless the nested URL is a standard or a "file" URL.
UrlComponents SplitFileSystemUrl(std::string_view text);

// For "mailto:path?query", in which "#" is an ordinary character.
UrlComponents SplitMailtoUrl(std::string_view text);

// For all other URLs: "scheme:path?query#ref". Keeps trailing blanks unless `trim_end` is set.
UrlComponents SplitPathUrl(std::string_view text, bool trim_end);

// Sets the user name, password, host and port of `parts` from that range of the text.
void SplitAuthority(std::string_view text, ComponentRange authority, UrlComponents& parts);

// Sets the path, query and ref of `parts` from that range of the text.
void SplitPath(std::string_view text, ComponentRange full_path, UrlComponents& parts);

}  // namespace url
