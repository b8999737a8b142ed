/*
 * Turns text into a canonical URL in steps: blanks are stripped, the kind is chosen from how the
 * text begins, and the splitter for that kind cuts it into ranges that the matching assembler
 * writes out. Assemblers append the components in URL order and record each one as a range in the
 * output. They collect failures in a flag instead of stopping, so an invalid URL is still written
 * as far as possible; only a "filesystem" URL without a usable inner URL ends early.
 */
#include "url/canon_url.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "absl/strings/ascii.h"
#include "url/canon_components.h"
#include "url/canon_host.h"
#include "url/canon_path.h"
#include "url/escape.h"
#include "url/path_syntax.h"
#include "url/scheme_registry.h"
#include "url/url_split.h"

namespace url {
namespace {

// Room for the few bytes that most URLs gain, such as the "/" of an empty path.
constexpr int32_t kSpareCapacity = 8;

// For an empty host CanonHost returns before it sets a range, so `written` gets the default one.
bool WriteHost(std::string_view host, CanonOutput& output, ComponentRange& written) {
  HostInfo info;
  const bool ok = CanonHost(host, output, info);
  written = info.range;
  return ok;
}

bool HasAuthority(const UrlComponents& parts) {
  return parts.username.IsValid() || parts.password.IsValid() || parts.host.IsNonEmpty() ||
         parts.port.IsValid();
}

bool WriteAuthority(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                    UrlComponents& written) {
  // The scheme must have been written already. Its view is used up here, before the next append
  // can move the buffer.
  const int32_t default_port = DefaultPortOfScheme(written.scheme.In(output.view()));
  if (parts.scheme.IsValid()) output.Append("//");
  CanonUserInfo(parts.username.In(text), parts.password.In(text), output, written.username,
                written.password);
  const bool host_ok = WriteHost(parts.host.In(text), output, written.host);
  const bool port_ok = CanonPort(parts.port.In(text), default_port, output, written.port);
  // Both results were computed above, not inside this expression, so that a broken host does not
  // keep the port from being written.
  return parts.host.IsNonEmpty() && host_ok && port_ok;
}

// Returns nothing, because the content of a query or ref does not make these URLs invalid.
void WriteQueryAndRef(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                      UrlComponents& written) {
  CanonQuery(parts.query.OptionalIn(text), output, written.query);
  CanonRef(parts.ref.OptionalIn(text), output, written.ref);
}

// Writes the constant, not the scheme in the text, because a Windows path such as "C:\a" has none.
void WriteFilePrefix(CanonOutput& output, UrlComponents& written) {
  CanonScheme(kFileScheme, output, written.scheme);
  output.Append("//");
}

// The drive is written apart from the rest so that ".." cannot remove it.
bool WriteFilePath(std::string_view path, CanonOutput& output, ComponentRange& written) {
  // CanonPath reports only the part it writes, so the start is kept to widen the range over the
  // drive. For "/c:/../a" the drive gives "/C:", the rest gives "/a", and `written` covers
  // "/C:/a".
  const int32_t begin = output.length();
  if (const std::string_view name = path.substr(SkipSeparators(path)); StartsWithDrive(name)) {
    output.Append('/');
    output.Append(absl::ascii_toupper(name.front()));
    output.Append(':');
    path = name.substr(2);
  }
  const bool ok = CanonPath(path, output, written);
  written = output.RangeFrom(begin);
  return ok;
}

// The drive test has to come before the scheme test, or the "c" of "c:\a" could be taken for a
// scheme.
std::optional<UrlKind> KindOfUrl(std::string_view text) {
  if (SkipSeparators(text) >= 2 || StartsWithDrive(text)) return UrlKind::kFile;
  const std::optional<ComponentRange> scheme = FindScheme(text);
  if (!scheme) return std::nullopt;
  return KindOfScheme(scheme->In(text));
}

bool SplitAndAssemble(UrlKind kind, std::string_view text, bool trim_path_url_end,
                      CanonOutput& output, UrlComponents& written) {
  switch (kind) {
    case UrlKind::kStandard:
      return CanonStandardUrl(text, SplitStandardUrl(text), output, written);
    case UrlKind::kFile:
      return CanonFileUrl(text, SplitFileUrl(text), output, written);
    case UrlKind::kFileSystem:
      return CanonFileSystemUrl(text, SplitFileSystemUrl(text), output, written);
    case UrlKind::kMailto:
      return CanonMailtoUrl(text, SplitMailtoUrl(text), output, written);
    case UrlKind::kPath:
      break;
  }
  return CanonPathUrl(text, SplitPathUrl(text, trim_path_url_end), output, written);
}

}  // namespace

bool CanonicalizeUrl(std::string_view text, bool trim_path_url_end, CanonOutput& output,
                     UrlComponents& written) {
  written = {};
  // This has to precede the cast below, which needs a size that fits an int32_t.
  if (text.size() > CanonOutput::kMaxCapacity) return false;
  // Growing once here spares repeated doubling during the appends. What the output already holds
  // is kept.
  if (const auto length = static_cast<int32_t>(text.size()); length > output.capacity()) {
    output.Resize(length + kSpareCapacity);
  }

  // From here on `text` may point into this buffer, so it has to live until the URL is assembled.
  RawCanonOutput<1024> scratch;
  text = StripUrlWhitespace(text, scratch);
  const std::optional<UrlKind> kind = KindOfUrl(text);
  // The overflow flags are read last, because appends can still be dropped while the URL is being
  // assembled.
  return kind && SplitAndAssemble(*kind, text, trim_path_url_end, output, written) &&
         !scratch.overflowed() && !output.overflowed();
}

bool CanonStandardUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                      UrlComponents& written) {
  written = {};
  bool ok = CanonScheme(parts.scheme.In(text), output, written.scheme);
  const bool has_authority = HasAuthority(parts);
  // Without an authority the URL is invalid, but the path, query and ref are written all the same.
  ok &= has_authority && WriteAuthority(text, parts, output, written);
  if (has_authority || parts.path.IsValid() || parts.query.IsValid() || parts.ref.IsValid()) {
    ok &= CanonPath(parts.path.In(text), output, written.path);
  }
  WriteQueryAndRef(text, parts, output, written);
  return ok;
}

bool CanonFileUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                  UrlComponents& written) {
  written = {};
  WriteFilePrefix(output, written);
  bool ok = WriteHost(parts.host.In(text), output, written.host);
  ok &= WriteFilePath(parts.path.In(text), output, written.path);
  WriteQueryAndRef(text, parts, output, written);
  return ok;
}

bool CanonFileSystemUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                        UrlComponents& written) {
  written = {};
  CanonScheme(kFileSystemScheme, output, written.scheme);
  if (!parts.inner || !IsStandardScheme(parts.inner->scheme.In(text))) return false;

  const UrlComponents& inner = *parts.inner;
  UrlComponents written_inner;
  // The inner path names the kind of storage, so "/" alone will not do.
  bool ok = inner.path.length > 1;
  if (KindOfScheme(inner.scheme.In(text)) == UrlKind::kFile) {
    WriteFilePrefix(output, written_inner);
    ok &= CanonPath(inner.path.In(text), output, written_inner.path);
  } else {
    ok &= CanonStandardUrl(text, inner, output, written_inner);
  }
  ok &= CanonPath(parts.path.In(text), output, written.path);
  WriteQueryAndRef(text, parts, output, written);
  // A failed URL leaves `inner` unset, even though its text is in the output.
  if (ok) written.inner = ValuePtr(std::move(written_inner));
  return ok;
}

bool CanonMailtoUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                    UrlComponents& written) {
  written = {};
  CanonScheme(kMailtoScheme, output, written.scheme);
  const int32_t begin = output.length();
  const bool ok = AppendEscapedText(parts.path.In(text), CharClass::kMailboxSafe, output);
  // Without a recipient the range stays unset instead of becoming an empty one.
  if (parts.path.IsValid()) written.path = output.RangeFrom(begin);
  CanonQuery(parts.query.OptionalIn(text), output, written.query);
  return ok;
}

// The components are opaque, so "." and ".." are not resolved. Unlike in the other assemblers, a
// query or ref can make the URL invalid.
bool CanonPathUrl(std::string_view text, const UrlComponents& parts, CanonOutput& output,
                  UrlComponents& written) {
  written = {};
  bool ok = CanonScheme(parts.scheme.In(text), output, written.scheme);
  ok &= CanonOpaqueComponent(parts.path.OptionalIn(text), std::nullopt, output, written.path);
  ok &= CanonOpaqueComponent(parts.query.OptionalIn(text), '?', output, written.query);
  ok &= CanonOpaqueComponent(parts.ref.OptionalIn(text), '#', output, written.ref);
  return ok;
}

}  // namespace url
