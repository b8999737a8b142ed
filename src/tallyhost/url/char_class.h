#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace url {

// Sets of ASCII characters, as bits of one table.
enum class CharClass : uint16_t {
  kOctalDigit = 1 << 0,
  kDecimalDigit = 1 << 1,
  kHexDigit = 1 << 2,
  kIPv4 = 1 << 3,
  kScheme = 1 << 4,
  kUserInfoSafe = 1 << 5,
  kHostSafe = 1 << 6,
  // Allowed in a host, but only as an escape.
  kHostEscaped = 1 << 7,
  kPathSafe = 1 << 8,
  // Means the same in a path whether it is escaped or not.
  kPathUnreserved = 1 << 9,
  kQuerySafe = 1 << 10,
  kMailboxSafe = 1 << 11,
};

inline constexpr std::array<uint16_t, 256> kCharClasses = [] {
  std::array<uint16_t, 256> table{};
  const auto add = [&table](CharClass set, std::string_view members) {
    for (const char member : members) table[member] |= static_cast<uint16_t>(set);
  };
  const auto add_with_alphanumerics = [&add](CharClass set, std::string_view punctuation) {
    add(set, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    add(set, punctuation);
  };
  add(CharClass::kOctalDigit, "01234567");
  add(CharClass::kDecimalDigit, "0123456789");
  add(CharClass::kHexDigit, "0123456789ABCDEFabcdef");
  add(CharClass::kIPv4, "0123456789ABCDEFabcdef.Xx");
  add(CharClass::kHostEscaped, " !\"#$&'()*,<=>@`{|}");
  add_with_alphanumerics(CharClass::kScheme, "+-.");
  add_with_alphanumerics(CharClass::kUserInfoSafe, "!$%&()*+,-._~");
  add_with_alphanumerics(CharClass::kHostSafe, "+-.:[]_");
  add_with_alphanumerics(CharClass::kPathSafe, "!$&'()*+,-./:;=@[]_~");
  add_with_alphanumerics(CharClass::kPathUnreserved, "-._~");
  add_with_alphanumerics(CharClass::kQuerySafe, "!$%&()*+,-./:;=?@[\\]^_`{|}~");
  add_with_alphanumerics(CharClass::kMailboxSafe, "!#$%&'()*+,-./:;=?@[\\]^_~");
  return table;
}();

// The number of a byte or UTF-16 unit, which is never negative.
template <typename Unit>
constexpr char32_t ValueOf(Unit unit) {
  return static_cast<std::make_unsigned_t<Unit>>(unit);
}

template <typename Unit>
constexpr bool IsAscii(Unit unit) {
  return ValueOf(unit) < 0x80;
}

// Whether the unit is a space or one of the control characters below it.
template <typename Unit>
constexpr bool IsBlank(Unit unit) {
  return ValueOf(unit) <= ' ';
}

template <typename Unit>
constexpr bool IsIn(CharClass set, Unit unit) {
  return ValueOf(unit) < kCharClasses.size() &&
         (kCharClasses[ValueOf(unit)] & static_cast<uint16_t>(set)) != 0;
}

// The value of a member of CharClass::kHexDigit.
constexpr uint8_t HexDigitValue(char32_t digit) {
  return static_cast<uint8_t>(digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
}

}  // namespace url
