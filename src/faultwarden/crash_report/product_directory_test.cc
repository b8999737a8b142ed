#include "crash_report/product_directory.h"

#include <gtest/gtest.h>

#include "faultbay/testing/test_files.h"
#include "faultbay/util/file/filesystem.h"

namespace crash_reporter {
namespace {

TEST(CreateProductDirectory, CreatesTheWholePathOrFindsItThere) {
  const faultbay::test::ScopedTempDir root;
  const base::FilePath expected = root.path().Join(L"Quarrow\\Suite\\Client");
  // The temporary folder comes with a trailing separator.
  for (const std::wstring& text : {root.path().value() + L"\\", root.path().value()}) {
    EXPECT_EQ(CreateProductDirectory(base::FilePath(text), L"Suite\\Client"), expected);
    EXPECT_TRUE(faultbay::EnsureDirectory(expected));
  }
}

TEST(CreateProductDirectory, GivesNothingWithoutAUsableRoot) {
  EXPECT_TRUE(CreateProductDirectory(base::FilePath(), L"Rootless").empty());
  EXPECT_FALSE(faultbay::PathExists(base::FilePath(L"\\Quarrow\\Rootless")));

  const faultbay::test::ScopedTempDir root;
  faultbay::test::WriteWholeFile(root.path().Join(L"Quarrow"), "a file");
  EXPECT_TRUE(CreateProductDirectory(root.path(), L"Blocked").empty());
}

}  // namespace
}  // namespace crash_reporter
