#include "mini_vitreon/base/utf_conversion.h"

#include <cstdint>

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;

// Takes one character, or one maximal ill-formed run, off the front of a text that is not empty.
char32_t TakeCodePoint(std::string_view& text) {
  const uint8_t lead = text.front();
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;

  // Narrowing the second byte rules out overlong forms, surrogates and values past U+10FFFF.
  uint8_t lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  uint8_t highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  const int trail_count = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t code_point = lead & (0x3F >> trail_count);
  for (int i = 0; i < trail_count; ++i) {
    const uint8_t trail = text.empty() ? 0 : text.front();
    if (trail < lowest || trail > highest) return kReplacement;
    text.remove_prefix(1);
    code_point = code_point << 6 | (trail & 0x3F);
    lowest = 0x80;
    highest = 0xBF;
  }
  return code_point;
}

bool IsAmong(char32_t surrogates, char32_t unit) { return (unit & 0xFC00) == surrogates; }

char32_t TakeCodePoint(std::wstring_view& text) {
  const char32_t first = text.front();
  text.remove_prefix(1);
  if (IsAmong(kLowSurrogates, first)) return kReplacement;
  if (!IsAmong(kHighSurrogates, first)) return first;
  if (text.empty() || !IsAmong(kLowSurrogates, text.front())) return kReplacement;
  const char32_t second = text.front();
  text.remove_prefix(1);
  return kFirstSupplementary + ((first - kHighSurrogates) << 10) + (second - kLowSurrogates);
}

void AppendCodePoint(char32_t code_point, std::string& out) {
  constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  int trail_count =
      (code_point >= 0x80) + (code_point >= 0x800) + (code_point >= kFirstSupplementary);
  out += static_cast<char>(kLeadMarks[trail_count] | code_point >> (6 * trail_count));
  while (trail_count-- > 0) {
    out += static_cast<char>(0x80 | (code_point >> (6 * trail_count) & 0x3F));
  }
}

void AppendCodePoint(char32_t code_point, std::wstring& out) {
  if (code_point < kFirstSupplementary) {
    out += static_cast<wchar_t>(code_point);
    return;
  }
  const char32_t offset = code_point - kFirstSupplementary;
  out += static_cast<wchar_t>(kHighSurrogates + (offset >> 10));
  out += static_cast<wchar_t>(kLowSurrogates + (offset & 0x3FF));
}

// The first unit tells whether the text is likely to be ASCII, which keeps its length.
template <typename String, typename View>
String Convert(View text, size_t size_if_not_ascii) {
  String out;
  if (text.empty()) return out;
  out.reserve(static_cast<char32_t>(text.front()) < 0x80 ? text.size() : size_if_not_ascii);
  while (!text.empty()) AppendCodePoint(TakeCodePoint(text), out);
  return out;
}

}  // namespace

std::wstring ConvertUtf8ToWide(std::string_view utf8) {
  return Convert<std::wstring>(utf8, utf8.size() / 2);
}

std::string ConvertWideToUtf8(std::wstring_view wide) {
  return Convert<std::string>(wide, wide.size() * 3);
}

char32_t TakeUtf8CodePoint(std::string_view& utf8) { return TakeCodePoint(utf8); }

}  // namespace base
