#include "faultbay/util/file/path_checks.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace faultbay {
namespace {

constexpr std::wstring_view kSeparators = L"\\/";
constexpr size_t kNone = std::wstring_view::npos;

// Windows drops trailing dots and blanks from a name, so these make no name of their own.
bool HasOnlyDotsAndBlanks(std::wstring_view name) { return name.find_first_not_of(L". ") == kNone; }

// These names open a device in any directory and with any extension.
bool IsDeviceName(std::wstring_view name) {
  std::wstring stem(name.substr(0, name.find(L'.')));
  stem.erase(stem.find_last_not_of(L' ') + 1);
  std::ranges::transform(stem, stem.begin(), std::towupper);
  if (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) {
    // Superscript one, two and three count as digits, whatever the C runtime thinks of them.
    constexpr std::wstring_view kSuperscripts = L"\u00B9\u00B2\u00B3";
    return stem.size() == 4 &&
           (std::iswdigit(stem.back()) || kSuperscripts.find(stem.back()) != kNone);
  }
  constexpr std::wstring_view kDevices[] = {L"CON", L"CONIN$", L"CONOUT$", L"PRN", L"AUX", L"NUL"};
  return std::ranges::count(kDevices, stem) > 0;
}

// Whether `test` holds for any component of `path`.
template <typename Test>
bool AnyComponent(std::wstring_view path, Test test) {
  for (size_t start = 0; start < path.size();) {
    const std::wstring_view rest = path.substr(start);
    const std::wstring_view component = rest.substr(0, rest.find_first_of(kSeparators));
    if (test(component)) return true;
    start += component.size() + 1;
  }
  return false;
}

}  // namespace

bool StaysInsideDirectory(std::wstring_view relative_path) {
  if (relative_path.find_first_of(kSeparators) == 0 || relative_path.find(L':') != kNone) {
    return false;
  }
  const auto leads_upwards = [](std::wstring_view component) {
    return component.starts_with(L"..") && HasOnlyDotsAndBlanks(component);
  };
  return !AnyComponent(relative_path, leads_upwards) && !NamesDevice(relative_path);
}

bool NamesDevice(std::wstring_view relative_path) {
  return AnyComponent(relative_path, IsDeviceName);
}

bool IsPlainFileName(std::wstring_view name) {
  const auto is_reserved = [](wchar_t c) {
    return c < L' ' || std::wstring_view(L"\\/:*?\"<>|").find(c) != kNone;
  };
  return std::ranges::none_of(name, is_reserved) && !HasOnlyDotsAndBlanks(name) &&
         !IsDeviceName(name);
}

}  // namespace faultbay
