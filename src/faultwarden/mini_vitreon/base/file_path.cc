#include "mini_vitreon/base/file_path.h"

namespace base {
namespace {

constexpr std::wstring_view kSeparators = L"\\/";
constexpr size_t kNone = std::wstring_view::npos;

bool IsSeparator(wchar_t c) { return kSeparators.find(c) != kNone; }

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }

// The length of a leading "C:", or 0.
size_t DriveLength(std::wstring_view path) {
  if (path.size() < 2 || path[1] != L':') return 0;
  const wchar_t letter = AsciiLower(path[0]);
  return letter >= L'a' && letter <= L'z' ? 2 : 0;
}

// A root keeps one separator, or exactly two, which begin a network path.
std::wstring_view TrimTrailingSeparators(std::wstring_view path) {
  const size_t drive = DriveLength(path);
  const std::wstring_view rest = path.substr(drive);
  const size_t last_kept = rest.find_last_not_of(kSeparators);
  if (last_kept != kNone) return path.substr(0, drive + last_kept + 1);
  return rest.size() > 2 ? path.substr(0, drive + 1) : path;
}

}  // namespace

FilePath::FilePath(std::wstring_view text) : text_(text.substr(0, text.find(L'\0'))) {}

FilePath FilePath::ContainingDirectory() const {
  const std::wstring_view path = TrimTrailingSeparators(text_);
  const size_t drive = DriveLength(path);
  const size_t separator = path.find_last_of(kSeparators);
  size_t length = drive;
  if (separator != kNone) {
    const bool ends_root = separator <= drive + 1 && IsSeparator(path[drive]);
    length = ends_root ? separator + 1 : separator;
  }
  return FilePath(length == 0 ? L"." : TrimTrailingSeparators(path.substr(0, length)));
}

FilePath FilePath::FinalComponent() const {
  const std::wstring_view path = TrimTrailingSeparators(text_).substr(DriveLength(text_));
  const size_t separator = path.find_last_of(kSeparators);
  if (separator == kNone || separator + 1 == path.size()) return FilePath(path);
  return FilePath(path.substr(separator + 1));
}

std::wstring FilePath::ExtensionWithDot() const {
  const std::wstring name = FinalComponent().text_;
  const size_t dot = name.rfind(L'.');
  if (dot == kNone || name == L"." || name == L"..") return {};
  return name.substr(dot);
}

FilePath FilePath::WithoutExtension() const {
  const size_t extension_length = ExtensionWithDot().size();
  if (extension_length == 0) return *this;
  std::wstring_view path = TrimTrailingSeparators(text_);
  path.remove_suffix(extension_length);
  return FilePath(path);
}

FilePath FilePath::Join(std::wstring_view component) const {
  const FilePath tail(component);
  if (text_ == L".") return tail;
  FilePath joined(TrimTrailingSeparators(text_));
  const bool ends_in_name =
      joined.text_.size() > DriveLength(joined.text_) && !IsSeparator(joined.text_.back());
  if (ends_in_name && !tail.empty()) joined.text_ += L'\\';
  joined.text_ += tail.text_;
  return joined;
}

bool FilePath::operator==(const FilePath& other) const {
  if (DriveLength(text_) == 0 || DriveLength(other.text_) == 0) return text_ == other.text_;
  return AsciiLower(text_[0]) == AsciiLower(other.text_[0]) &&
         text_.compare(1, kNone, other.text_, 1) == 0;
}

}  // namespace base
