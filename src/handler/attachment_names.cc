#include "handler/attachment_names.h"

#include <windows.h>

#include <algorithm>

#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay::handler {

std::string AttachmentNames::Take(std::wstring_view file_name) {
  const std::string utf8 = base::ConvertWideToUtf8(file_name);
  std::wstring name = base::ConvertUtf8ToWide(utf8);
  name.erase(name.find_last_not_of(L". ") + 1);
  std::wstring candidate = name;
  const auto clashes = [&](const std::wstring& other) {
    return CompareStringOrdinal(candidate.c_str(), -1, other.c_str(), -1, /*bIgnoreCase=*/TRUE) ==
           CSTR_EQUAL;
  };
  for (int number = 2; std::ranges::any_of(taken_, clashes); ++number) {
    candidate = std::to_wstring(number) + L"-" + name;
  }
  return base::ConvertWideToUtf8(taken_.emplace_back(std::move(candidate)));
}

}  // namespace faultbay::handler
