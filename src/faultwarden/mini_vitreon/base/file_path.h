#pragma once

#include <string>
#include <string_view>

namespace base {

// A Windows path as text; nothing here looks at the disk. Both kinds of slash separate components,
// and only backslashes are inserted.
class FilePath {
 public:
  FilePath() = default;
  // Keeps what precedes the first NUL.
  explicit FilePath(std::wstring_view text);

  const std::wstring& value() const { return text_; }
  const wchar_t* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }

  // The path without its final component. A root is its own parent, and a bare name's is ".".
  FilePath ContainingDirectory() const;
  FilePath FinalComponent() const;

  // The final component from its last dot on. "." and ".." have no extension.
  std::wstring ExtensionWithDot() const;
  FilePath WithoutExtension() const;

  // Appends `component` as it stands, even if it is absolute or leads upwards.
  FilePath Join(std::wstring_view component) const;
  FilePath Join(const FilePath& component) const { return Join(component.text_); }

  // Only the drive letter is compared without regard to case.
  bool operator==(const FilePath& other) const;

 private:
  std::wstring text_;
};

}  // namespace base
