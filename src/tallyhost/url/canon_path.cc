#include "url/canon_path.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "url/char_class.h"
#include "url/escape.h"
#include "url/path_syntax.h"

namespace url {
namespace {

// The number of dots, escaped or not, that the segment consists of; 0 if it holds anything else.
size_t CountDots(std::string_view segment) {
  size_t dots = 0;
  for (; !segment.empty(); ++dots) {
    const bool escaped = PeekEscape(segment) == '.';
    if (!escaped && segment.front() != '.') return 0;
    segment.remove_prefix(escaped ? kEscapeLength : 1);
  }
  return dots;
}

// Takes "/a/b/" back to "/a/", and leaves "/" alone.
void DropLastSegment(int32_t path_begin, CanonOutput& output) {
  const std::string_view path = output.view().substr(path_begin);
  if (path.size() < 2) return;
  output.SetLength(path_begin + static_cast<int32_t>(path.rfind('/', path.size() - 2) + 1));
}

// Decoding can put two hexadecimal digits behind a stray "%": "%%41B" would become "%AB", which
// means something else. Called right after decoding, this escapes such a "%". A complete escape
// cannot be mistaken for one, because it begins at least three bytes before the decoded one.
void EscapeStrayPercent(std::string_view unread, int32_t segment_begin, CanonOutput& output) {
  const std::string_view segment = output.view().substr(segment_begin);
  for (const size_t tail_length : {kEscapeLength, kEscapeLength - 1}) {
    if (segment.size() < tail_length || segment[segment.size() - tail_length] != '%') continue;
    const std::string tail(segment.substr(segment.size() - tail_length));
    if (!PeekEscape<char>(tail + std::string(unread.substr(0, 1)))) continue;
    output.SetLength(output.length() - static_cast<int32_t>(tail_length));
    AppendEscapedByte('%', output);
    output.Append(tail.substr(1));
    return;
  }
}

bool WriteSegment(std::string_view segment, CanonOutput& output) {
  const int32_t begin = output.length();
  bool has_nul = false;
  while (!segment.empty()) {
    const std::optional<uint8_t> decoded = PeekEscape(segment);
    const char c = decoded ? static_cast<char>(*decoded) : segment.front();
    const std::string_view spelling = segment.substr(0, decoded ? kEscapeLength : 1);
    segment.remove_prefix(spelling.size());
    has_nul |= c == '\0';
    if (decoded && IsIn(CharClass::kPathUnreserved, c)) {
      output.Append(c);
      EscapeStrayPercent(segment, begin, output);
    } else if (decoded) {
      output.Append(spelling);
    } else if (c == '%' || IsIn(CharClass::kPathSafe, c)) {
      output.Append(c);
    } else {
      AppendEscapedByte(c, output);
    }
  }
  return !has_nul;
}

}  // namespace

bool CanonPath(std::string_view path, CanonOutput& output, ComponentRange& written) {
  const int32_t begin = output.length();
  output.Append('/');
  bool ok = true;
  for (size_t position = StartsWithSeparator(path) ? 1 : 0; position < path.size();) {
    const size_t end = FindSeparator(path, position);
    const std::string_view segment = path.substr(position, end - position);
    if (const size_t dots = CountDots(segment); dots == 2) {
      DropLastSegment(begin, output);
    } else if (dots != 1) {
      ok &= WriteSegment(segment, output);
      if (end < path.size()) output.Append('/');
    }
    position = end + 1;
  }
  written = output.RangeFrom(begin);
  return ok;
}

}  // namespace url
