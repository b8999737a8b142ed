#pragma once

#include <string_view>

#include "url/canon_output.h"
#include "url/url_components.h"

namespace url {

// Appends a hierarchical path: it begins with "/", has no "\" and no "." or ".." segments, and only
// the escapes it needs. A ".." never reaches back into what the output held before. Fails on a NUL,
// escaped or not, but writes the whole path even then.
bool CanonPath(std::string_view path, CanonOutput& output, ComponentRange& written);

}  // namespace url
