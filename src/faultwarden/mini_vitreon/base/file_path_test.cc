#include "mini_vitreon/base/file_path.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(FilePath, SplitsIntoItsParts) {
  constexpr struct {
    const wchar_t *path, *directory, *name, *extension, *without_extension;
  } kCases[] = {
      {L"C:\\a\\b\\", L"C:\\a", L"b", L"", L"C:\\a\\b\\"},
      {L"C:\\a.tar.gz", L"C:\\", L"a.tar.gz", L".gz", L"C:\\a.tar"},
      {L"C:a", L"C:", L"a", L"", L"C:a"},
      {L"C:", L"C:", L"", L"", L"C:"},
      {L"C:\\", L"C:\\", L"\\", L"", L"C:\\"},
      {L"a.b//c", L"a.b", L"c", L"", L"a.b//c"},
      {L"a/b.txt\\", L"a", L"b.txt", L".txt", L"a/b"},
      {L"a\\..", L"a", L"..", L"", L"a\\.."},
      {L".profile", L".", L".profile", L".profile", L""},
      {L"\\\\server", L"\\\\", L"server", L"", L"\\\\server"},
      {L"\\\\\\", L"\\", L"\\", L"", L"\\\\\\"},
      {L"", L".", L"", L"", L""},
  };
  for (const auto& [text, directory, name, extension, without_extension] : kCases) {
    SCOPED_TRACE(text);
    const FilePath path(text);
    EXPECT_EQ(path.ContainingDirectory().value(), directory);
    EXPECT_EQ(path.FinalComponent().value(), name);
    EXPECT_EQ(path.ExtensionWithDot(), extension);
    EXPECT_EQ(path.WithoutExtension().value(), without_extension);
  }
}

TEST(FilePath, JoinsWithOneSeparatorWhereOneIsNeeded) {
  constexpr std::wstring_view kCases[][3] = {
      {L"C:\\a\\/", L"b", L"C:\\a\\b"},
      {L"C:\\", L"b", L"C:\\b"},
      {L"C:", L"x", L"C:x"},
      {L".", L"b", L"b"},
      {L"", L"b", L"b"},
      {L"a\\", L"", L"a"},
      {{L"a\0z", 3}, {L"b\0z", 3}, L"a\\b"},
  };
  for (const auto& [path, component, joined] : kCases) {
    EXPECT_EQ(FilePath(path).Join(component).value(), joined);
  }
}

TEST(FilePath, IgnoresTheCaseOfTheDriveLetterOnly) {
  EXPECT_TRUE(FilePath(L"c:\\A") == FilePath(L"C:\\A"));
  EXPECT_TRUE(FilePath(L"c:\\A") != FilePath(L"C:\\a"));
  EXPECT_TRUE(FilePath(L"c:\\A") != FilePath(L"D:\\A"));
  EXPECT_TRUE(FilePath(L"cA") != FilePath(L"CA"));
}

}  // namespace
}  // namespace base
