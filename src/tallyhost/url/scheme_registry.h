#pragma once

#include <cstdint>
#include <string_view>

namespace url {

inline constexpr std::string_view kFileScheme = "file";
inline constexpr std::string_view kFileSystemScheme = "filesystem";
inline constexpr std::string_view kMailtoScheme = "mailto";

// Whether the scheme, in any letter case, is one of those with a hierarchical path. Thread-safe.
bool IsStandardScheme(std::string_view scheme);

// The default port of a canonical (lowercase) scheme, or kNoPort. Thread-safe.
int32_t DefaultPortOfScheme(std::string_view scheme);

// The families of URLs that have a splitter and an assembler of their own.
enum class UrlKind { kStandard, kFile, kFileSystem, kMailto, kPath };

// The family of the URLs with this scheme, in any letter case. Thread-safe.
UrlKind KindOfScheme(std::string_view scheme);

}  // namespace url
