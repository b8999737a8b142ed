#include "url/url_split.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "url/char_class.h"
#include "url/path_syntax.h"
#include "url/scheme_registry.h"

namespace url {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

struct Halves {
  ComponentRange before;
  ComponentRange after;
};

// Cuts a range at the delimiter `offset` bytes into it. With kNotFound, nothing comes after.
Halves CutAt(ComponentRange range, size_t offset) {
  if (offset == kNotFound) return {range, {}};
  const size_t delimiter = range.begin + offset;
  return {ComponentRange::Between(range.begin, delimiter),
          ComponentRange::Between(delimiter + 1, range.end())};
}

Halves CutAtFirst(std::string_view text, ComponentRange range, char delimiter) {
  return CutAt(range, range.In(text).find(delimiter));
}

ComponentRange AbsentIfEmpty(ComponentRange range) {
  return range.IsNonEmpty() ? range : ComponentRange();
}

ComponentRange RestOf(std::string_view text, size_t from) {
  return ComponentRange::Between(from, text.size());
}

// Leading blanks are skipped rather than cut off, so that positions stay those of the whole text.
size_t SkipBlanks(std::string_view text, size_t from = 0) {
  return std::find_if_not(text.begin() + from, text.end(), IsBlank<char>) - text.begin();
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Records the scheme, if there is one, and returns where the rest of the URL begins.
size_t TakeScheme(std::string_view text, UrlComponents& parts) {
  const std::optional<ComponentRange> scheme = FindScheme(text);
  if (!scheme) return SkipBlanks(text);
  parts.scheme = *scheme;
  return scheme->end() + 1;
}

// The same for text that may be a Windows path, in which a ":" does not end a scheme.
size_t TakeFileScheme(std::string_view text, UrlComponents& parts) {
  const size_t begin = SkipBlanks(text);
  const size_t name = SkipSeparators(text, begin);
  if (StartsWithDrive(text.substr(name))) return name;
  return name == begin ? TakeScheme(text, parts) : begin;
}

// Records the host, if there is one after the scheme, and returns where the path begins.
size_t TakeFileHost(std::string_view text, size_t from, UrlComponents& parts) {
  const size_t name = SkipSeparators(text, from);
  if (name - from == 3 || StartsWithDrive(text.substr(name))) return name > from ? name - 1 : from;

  const size_t path = FindSeparator(text, name);
  const bool path_is_local = path < text.size() && StartsWithDrive(text.substr(path + 1));
  if (!path_is_local) parts.host = AbsentIfEmpty(ComponentRange::Between(name, path));
  return path;
}

// The offset of the ":" before the port, or kNotFound. Those inside brackets belong to an address.
size_t FindPortDelimiter(std::string_view server) {
  const size_t colon = server.rfind(':');
  const size_t bracket = server.rfind(']');
  if (bracket == kNotFound) return server.starts_with('[') ? kNotFound : colon;
  return colon > bracket ? colon : kNotFound;
}

std::optional<UrlComponents> SplitNestedUrl(std::string_view text) {
  switch (KindOfScheme(FindScheme(text).value_or(ComponentRange()).In(text))) {
    case UrlKind::kFile:
      return SplitFileUrl(text);
    case UrlKind::kStandard:
      return SplitStandardUrl(text);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string_view StripUrlWhitespace(std::string_view text, CanonOutput& scratch) {
  const auto is_stripped = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  if (text.starts_with("data:") || std::ranges::none_of(text, is_stripped)) return text;
  for (const char c : text) {
    if (!is_stripped(c)) scratch.Append(c);
  }
  return scratch.view();
}

std::optional<ComponentRange> FindScheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == kNotFound) return std::nullopt;
  return ComponentRange::Between(SkipBlanks(text), colon);
}

UrlComponents SplitStandardUrl(std::string_view text) {
  text = TrimEnd(text);
  UrlComponents parts;
  const size_t authority = SkipSeparators(text, TakeScheme(text, parts));
  const size_t path = std::min(text.find_first_of("/\\?#", authority), text.size());
  SplitAuthority(text, ComponentRange::Between(authority, path), parts);
  SplitPath(text, RestOf(text, path), parts);
  return parts;
}

UrlComponents SplitFileUrl(std::string_view text) {
  text = TrimEnd(text);
  UrlComponents parts;
  const size_t path = TakeFileHost(text, TakeFileScheme(text, parts), parts);
  SplitPath(text, RestOf(text, path), parts);
  return parts;
}

UrlComponents SplitFileSystemUrl(std::string_view text) {
  text = TrimEnd(text);
  UrlComponents parts;
  const size_t nested = TakeScheme(text, parts);
  std::optional<UrlComponents> inner = SplitNestedUrl(text.substr(nested));
  if (!inner) return parts;

  inner->Shift(static_cast<int32_t>(nested));
  std::swap(parts.query, inner->query);
  std::swap(parts.ref, inner->ref);
  if (const std::string_view path = inner->path.In(text); StartsWithSeparator(path)) {
    const size_t cut = inner->path.begin + FindSeparator(path, 1);
    parts.path = ComponentRange::Between(cut, inner->path.end());
    inner->path = ComponentRange::Between(inner->path.begin, cut);
  }
  parts.inner = ValuePtr(*std::move(inner));
  return parts;
}

UrlComponents SplitMailtoUrl(std::string_view text) {
  text = TrimEnd(text);
  UrlComponents parts;
  const auto [path, query] = CutAtFirst(text, RestOf(text, TakeScheme(text, parts)), '?');
  parts.path = AbsentIfEmpty(path);
  parts.query = query;
  return parts;
}

UrlComponents SplitPathUrl(std::string_view text, bool trim_end) {
  if (trim_end) text = TrimEnd(text);
  UrlComponents parts;
  SplitPath(text, RestOf(text, TakeScheme(text, parts)), parts);
  return parts;
}

void SplitAuthority(std::string_view text, ComponentRange authority, UrlComponents& parts) {
  const size_t at_sign = authority.In(text).rfind('@');
  const auto [user_info, server] =
      at_sign == kNotFound ? Halves{{}, authority} : CutAt(authority, at_sign);
  const auto [username, password] = CutAtFirst(text, user_info, ':');
  const auto [host, port] = CutAt(server, FindPortDelimiter(server.In(text)));
  parts.username = username;
  parts.password = password;
  parts.host = AbsentIfEmpty(host);
  parts.port = port;
}

void SplitPath(std::string_view text, ComponentRange full_path, UrlComponents& parts) {
  const auto [resource, ref] = CutAtFirst(text, full_path, '#');
  const auto [path, query] = CutAtFirst(text, resource, '?');
  parts.path = AbsentIfEmpty(path);
  parts.query = query;
  parts.ref = ref;
}

}  // namespace url
