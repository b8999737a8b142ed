#include "faultbay/util/file/file_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "faultbay/testing/log_capture.h"
#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/file_writer.h"
#include "faultbay/util/file/filesystem.h"
#include "faultbay/util/file/locked_file.h"

namespace faultbay {
namespace {

using enum FileWriteMode;
using testing::AllOf;
using testing::HasSubstr;

class FileIo : public testing::Test {
 protected:
  FileHandle Open() { return LoggingOpenFileForReadAndWrite(path_, kReuseOrCreate); }

  test::LogCapture log_;
  test::ScopedTempDir directory_;
  base::FilePath path_ = directory_.path().Join(L"f\u00EFle");
};

TEST_F(FileIo, WriteModesTreatMissingAndExistingFilesAsNamed) {
  constexpr struct {
    FileWriteMode mode;
    bool creates, reuses;
    const char* content;
  } kCases[] = {{kReuseOrFail, false, true, "old"},
                {kReuseOrCreate, true, true, "old"},
                {kTruncateOrCreate, true, true, ""},
                {kCreateOrFail, true, false, "old"}};
  for (const auto& [mode, creates, reuses, content] : kCases) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(FileWriter().Open(path_, mode), creates);
    test::WriteWholeFile(path_, "old");
    EXPECT_EQ(FileWriter().Open(path_, mode), reuses);
    EXPECT_EQ(test::ReadWholeFile(path_), content);
    EXPECT_EQ(log_.Take().find("] CreateFile ") == std::string::npos, creates && reuses);
    ASSERT_TRUE(LoggingRemoveFile(path_));
  }
}

TEST_F(FileIo, ReadsBackWhatWasGatheredAndReportsShortReads) {
  FileWriter writer;
  ASSERT_TRUE(writer.Open(path_, kCreateOrFail));
  EXPECT_TRUE(writer.WriteIoVec({{"ab", 2}, {"", 0}, {"cde", 3}}));
  EXPECT_FALSE(writer.WriteIoVec({}));
  EXPECT_THAT(log_.Take(), HasSubstr("] WriteIoVec(): no iovecs"));

  char buffer[9] = {};
  EXPECT_EQ(ReadFileUntil(writer.handle(), buffer, 1), -1);
  EXPECT_EQ(log_.Take(), "");
  EXPECT_EQ(WeakFileHandleFileReader(writer.handle()).Read(buffer, 1), -1);
  EXPECT_THAT(log_.Take(), HasSubstr("] ReadFile: "));

  FileReader reader;
  ASSERT_TRUE(reader.Open(path_));
  EXPECT_EQ(reader.Seek(-4, SEEK_END), 1);
  EXPECT_FALSE(reader.ReadExactly(buffer, 8));
  EXPECT_STREQ(buffer, "bcde");
  EXPECT_THAT(log_.Take(), HasSubstr("] ReadExactly: expected 8, observed 4"));
  EXPECT_EQ(reader.Seek(-9, SEEK_CUR), -1);
}

TEST_F(FileIo, OverwritesWithLongerAndShorterContentAndTruncates) {
  const ScopedFileHANDLE file(Open());
  for (const std::string_view content : {"four", "longer still", "two"}) {
    EXPECT_TRUE(LoggingOverwriteFile(file.get(), content.data(), content.size()));
    EXPECT_EQ(test::ReadWholeFile(path_), content);
  }
  const ScopedFileHANDLE read_only(LoggingOpenFileForRead(path_));
  EXPECT_FALSE(LoggingOverwriteFile(read_only.get(), "new", 3));

  EXPECT_TRUE(LoggingTruncateFile(file.get()));
  EXPECT_TRUE(WeakFileHandleFileWriter(file.get()).Write("x", 1));
  EXPECT_EQ(test::ReadWholeFile(path_), "x");
}

TEST_F(FileIo, AFileThatCannotShrinkEndsInZeros) {
  const ScopedFileHANDLE file(Open());
  ASSERT_TRUE(LoggingOverwriteFile(file.get(), "longer", 6));
  {
    // A file cannot shrink while it is mapped.
    const ScopedKernelHANDLE mapping(
        CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_TRUE(LoggingOverwriteFile(file.get(), "two", 3));
    EXPECT_EQ(test::ReadWholeFile(path_), std::string("two\0\0\0", 6));
    EXPECT_THAT(log_.Take(), AllOf(HasSubstr(":WARNING "), HasSubstr("] SetEndOfFile: ")));
  }
  EXPECT_TRUE(LoggingOverwriteFile(file.get(), "x", 1));
  EXPECT_EQ(test::ReadWholeFile(path_), "x");
}

TEST_F(FileIo, OnlySharedLocksGoTogether) {
  using enum FileLocking;
  const ScopedFileHANDLE other(Open());
  const auto can_lock = [&](FileLocking locking) {
    return LoggingLockFile(other.get(), locking, FileLockingBlocking::kNonBlocking) ==
               FileLockingResult::kSuccess &&
           LoggingUnlockFile(other.get());
  };
  for (const FileLocking held : {kShared, kExclusive}) {
    const LockedFile file = LockOpenFile(Open(), held);
    EXPECT_EQ(can_lock(kShared), held == kShared);
    EXPECT_FALSE(can_lock(kExclusive));
  }
  EXPECT_TRUE(can_lock(kExclusive));
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(FileIo, APipeEndsWhenItClosesAndNotAtAnEmptyMessage) {
  const base::FilePath name =
      base::FilePath(LR"(\\.\pipe)").Join(directory_.path().FinalComponent());
  const ScopedFileHANDLE pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 64, 64,
                                               0, nullptr));
  ScopedFileHANDLE writer(LoggingOpenFileForWrite(name, kReuseOrFail));
  for (const std::string_view message : {"a", "", "bc"}) {
    ASSERT_GE(internal::NativeWriteFile(writer.get(), message.data(), message.size()), 0);
  }
  writer.reset();
  char buffer[9] = {};
  EXPECT_EQ(LoggingReadFileUntil(pipe.get(), buffer, 8), 3);
  EXPECT_STREQ(buffer, "abc");
}

}  // namespace
}  // namespace faultbay
