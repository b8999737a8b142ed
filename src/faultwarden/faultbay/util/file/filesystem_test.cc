#include "faultbay/util/file/filesystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "faultbay/testing/log_capture.h"
#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/file_io.h"

namespace faultbay {
namespace {

using testing::HasSubstr;

class Filesystem : public testing::Test {
 protected:
  Filesystem() {
    test::WriteWholeFile(file_, "12345");
    CreateDirectoryIfNecessary(folder_);
  }

  test::LogCapture log_;
  test::ScopedTempDir root_;
  base::FilePath file_ = root_.path().Join(L"file");
  base::FilePath folder_ = root_.path().Join(L"folder");
  base::FilePath missing_ = root_.path().Join(L"missing");
};

TEST_F(Filesystem, TellsFilesFromDirectories) {
  for (const base::FilePath& path : {file_, folder_, missing_}) {
    SCOPED_TRACE(path.value());
    EXPECT_EQ(IsRegularFile(path), path == file_);
    EXPECT_EQ(IsDirectory(path, /*allow_link=*/false), path == folder_);
    EXPECT_EQ(EnsureDirectory(path), path == folder_);
    EXPECT_EQ(CreateDirectoryIfNecessary(path), path != file_);
  }
  EXPECT_THAT(log_.Take(), HasSubstr("\\file: not a directory"));
  EXPECT_FALSE(LoggingRemoveFile(folder_));
  EXPECT_FALSE(LoggingRemoveDirectory(file_));
}

TEST_F(Filesystem, ListsAndMeasuresDirectories) {
  EXPECT_THAT(ListDirectory(folder_), testing::IsEmpty());
  EXPECT_THAT(ListDirectory(root_.path()), testing::UnorderedElementsAre(file_, folder_));
  test::WriteWholeFile(folder_.Join(L"inner"), "678");
  EXPECT_EQ(GetDirectorySize(root_.path()), 8u);
  EXPECT_EQ(log_.Take(), "");

  EXPECT_FALSE(DirectoryReader().Open(base::FilePath()));
  EXPECT_THAT(log_.Take(), HasSubstr("] Empty directory path"));
  EXPECT_FALSE(DirectoryReader().Open(missing_));
  EXPECT_THAT(log_.Take(), HasSubstr("] FindFirstFile: "));
}

TEST_F(Filesystem, GivesModificationTimesSince1970) {
  constexpr uint64_t kTicks = 126'444'736'001'234'567;
  const FILETIME written = {static_cast<DWORD>(kTicks), static_cast<DWORD>(kTicks >> 32)};
  SetFileTime(ScopedFileHANDLE(LoggingOpenFileForWrite(file_, FileWriteMode::kReuseOrFail)).get(),
              nullptr, nullptr, &written);
  timespec time;
  ASSERT_TRUE(FileModificationTime(file_, &time));
  EXPECT_EQ(time.tv_sec, 1'000'000'000);
  EXPECT_EQ(time.tv_nsec, 123'456'700);
  EXPECT_TRUE(FileModificationTime(folder_, &time));
  EXPECT_FALSE(FileModificationTime(missing_, &time));
}

}  // namespace
}  // namespace faultbay
