// The canonicalizers of the simple components; hosts and paths have files of their own. Each
// appends its component with the delimiter that goes with it, and sets `written` to the range of
// the component alone. One that returns false has still written something readable.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "url/canon_output.h"
#include "url/url_components.h"

namespace url {

// Writes "scheme:" in lowercase. Fails when it is empty or holds a character that no scheme may.
bool CanonScheme(std::string_view scheme, CanonOutput& output, ComponentRange& written);

// Writes "username:password@", "username@" or, when both are empty, nothing. Never fails.
void CanonUserInfo(std::string_view username, std::string_view password, CanonOutput& output,
                   ComponentRange& written_username, ComponentRange& written_password);

// Writes ":port", or nothing for an empty port and the default one. Fails when it is no port.
bool CanonPort(std::string_view port, int32_t default_port, CanonOutput& output,
               ComponentRange& written);

// Writes "?query" in ASCII. Ill-formed UTF-8 becomes an escaped U+FFFD.
void CanonQuery(std::optional<std::string_view> query, CanonOutput& output,
                ComponentRange& written);

// Writes "#ref" in UTF-8, without NULs. Ill-formed UTF-8 becomes U+FFFD.
void CanonRef(std::optional<std::string_view> ref, CanonOutput& output, ComponentRange& written);

// Writes the path, query or ref of a URL whose scheme has no rules of its own, escaping only bytes
// below the space and non-ASCII code points. Fails on ill-formed UTF-8.
bool CanonOpaqueComponent(std::optional<std::string_view> component, std::optional<char> separator,
                          CanonOutput& output, ComponentRange& written);

}  // namespace url
