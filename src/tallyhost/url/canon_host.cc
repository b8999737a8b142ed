#include "url/canon_host.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "url/char_class.h"
#include "url/code_point.h"
#include "url/escape.h"
#include "url/ip_address.h"
#include "url/url_idna_icu.h"

namespace url {
namespace {

constexpr int32_t kScratchUnits = 1024;

struct HostTextResult {
  bool ok = true;
  bool has_non_ascii = false;
};

// Decodes the escapes, then lowers or escapes each ASCII character. Other units are only noted and
// copied, as far as the output's units are wide enough.
template <typename In, typename Out>
HostTextResult WriteHostText(std::basic_string_view<In> host, CanonOutputT<Out>& output) {
  HostTextResult result;
  while (!host.empty()) {
    const std::optional<uint8_t> decoded = PeekEscape(host);
    const char32_t unit = decoded ? *decoded : ValueOf(host.front());
    host.remove_prefix(decoded ? kEscapeLength : 1);
    if (!IsAscii(unit)) {
      output.Append(static_cast<Out>(unit));
      result.has_non_ascii = true;
    } else if (IsIn(CharClass::kHostSafe, unit)) {
      output.Append(absl::ascii_tolower(static_cast<uint8_t>(unit)));
    } else {
      AppendEscapedByte(static_cast<uint8_t>(unit), output);
      result.ok &= IsIn(CharClass::kHostEscaped, unit);
    }
  }
  return result;
}

bool ConvertToUtf16(std::string_view text, CanonOutputW& output) {
  while (!text.empty()) {
    const std::optional<char32_t> code_point = ReadCodePoint(text);
    if (!code_point) return false;
    AppendCodePoint(*code_point, output);
  }
  return true;
}

bool WriteUnicodeHost(std::string_view host, CanonOutput& output) {
  RawCanonOutputW<kScratchUnits> utf16;
  if (!ConvertToUtf16(host, utf16)) {
    AppendEscapedInvalidText(host, output);
    return false;
  }

  // Escaping has to come first: it would spoil a label that is already in Punycode.
  RawCanonOutputW<kScratchUnits> escaped;
  WriteHostText(utf16.view(), escaped);
  RawCanonOutputW<kScratchUnits> ascii;
  if (!ConvertHostToAscii(escaped.view(), ascii)) {
    AppendEscapedInvalidText(utf16.view(), output);
    return false;
  }

  // ICU maps characters such as the full-width percent sign to ASCII, which can form new escapes.
  const int32_t begin = output.length();
  const HostTextResult result = WriteHostText(ascii.view(), output);
  if (!result.has_non_ascii) return result.ok;
  output.SetLength(begin);
  AppendEscapedInvalidText(ascii.view(), output);
  return false;
}

bool WriteHostName(std::string_view host, CanonOutput& output) {
  const bool has_escapes = absl::StrContains(host, '%');
  if (!has_escapes && std::ranges::all_of(host, IsAscii<char>)) {
    return WriteHostText(host, output).ok;
  }
  return CanonInternationalHost(host, has_escapes, output);
}

// Rewrites the name at the end of the output if it is an IP address.
HostInfo RecognizeAddress(ComponentRange name, CanonOutput& output) {
  RawCanonOutput<64> address;
  const HostInfo info = CanonIPAddress(name.In(output.view()), address);
  if (info.range.IsValid()) {
    output.SetLength(name.begin);
    output.Append(address.view());
  }
  return info;
}

}  // namespace

bool CanonHost(std::string_view host, CanonOutput& output, HostInfo& info) {
  info = {};
  if (host.empty()) return true;
  const int32_t begin = output.length();
  if (WriteHostName(host, output)) {
    info = RecognizeAddress(output.RangeFrom(begin), output);
  } else {
    info.kind = HostKind::Broken;
  }
  info.range = output.RangeFrom(begin);
  return info.kind != HostKind::Broken;
}

bool CanonInternationalHost(std::string_view host, bool has_escapes, CanonOutput& output) {
  if (!has_escapes) return WriteUnicodeHost(host, output);

  const int32_t begin = output.length();
  const HostTextResult result = WriteHostText(host, output);
  if (!result.ok || !result.has_non_ascii) return result.ok;

  RawCanonOutput<kScratchUnits> decoded;
  decoded.Append(output.view().substr(begin));
  output.SetLength(begin);
  return WriteUnicodeHost(decoded.view(), output);
}

}  // namespace url
