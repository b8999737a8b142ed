#include "faultbay/util/misc/uuid.h"

#include <algorithm>
#include <cwchar>

#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/random.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {
namespace {

bool HasUuidForm(std::wstring_view text) {
  constexpr std::wstring_view kForm = L"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  constexpr std::wstring_view kDigits = L"0123456789abcdefABCDEF";
  return std::ranges::equal(text, kForm, [&](wchar_t c, wchar_t wanted) {
    return wanted == L'x' ? kDigits.find(c) != kDigits.npos : c == wanted;
  });
}

}  // namespace

bool UUID::InitializeWithNew() {
  base::RandBytes({reinterpret_cast<uint8_t*>(this), sizeof(*this)});
  data_3 = (data_3 & 0x0FFF) | 0x4000;
  data_4[0] = (data_4[0] & 0x3F) | 0x80;
  return true;
}

bool UUID::InitializeFromString(std::wstring_view text) {
  if (!HasUuidForm(text)) return false;
  const auto hex_at = [text](size_t position, size_t digits) {
    return std::wcstoul(std::wstring(text.substr(position, digits)).c_str(), nullptr, 16);
  };
  data_1 = hex_at(0, 8);
  data_2 = hex_at(9, 4);
  data_3 = hex_at(14, 4);
  for (size_t i = 0; i < sizeof(data_4); ++i) data_4[i] = hex_at(19 + 2 * i, 2);
  for (size_t i = 0; i < sizeof(data_5); ++i) data_5[i] = hex_at(24 + 2 * i, 2);
  return true;
}

std::string UUID::ToString() const {
  std::string text =
      base::FormatString("%08x-%04x-%04x-%02x%02x-", data_1, data_2, data_3, data_4[0], data_4[1]);
  for (const uint8_t byte : data_5) text += base::FormatString("%02x", byte);
  return text;
}

std::wstring UUID::ToWString() const { return base::ConvertUtf8ToWide(ToString()); }

}  // namespace faultbay
