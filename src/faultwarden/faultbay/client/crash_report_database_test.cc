/*
 * Runs the crash report database against real files in a temporary tree and checks each step by
 * its status, by what is left on disk and by what was logged. A report goes from being written to
 * pending, uploading and completed, and the tests drive it along that path through the public
 * calls. Three things must agree throughout: the index, the dumps and the attachment directories.
 * Many tests break one of them on purpose, by deleting a dump, damaging the index or making writes
 * fail, and then check that no whole dump is lost and nothing is filed twice. The log is taken
 * after an expected failure, so that its messages are matched where they arise.
 */
#include "faultbay/client/crash_report_database.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <optional>
#include <string_view>

#include "faultbay/client/database_test_fixture.h"
#include "faultbay/client/metadata.h"
#include "faultbay/testing/replace_import.h"
#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/filesystem.h"

// The import table slot through which calls to WriteFile go. Replacing the pointer in it makes the
// database's own writes fail without a disk that is really full.
extern "C" void* __imp_WriteFile;

namespace faultbay {
namespace {

using testing::_;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

class DatabaseTest : public DatabaseTestFixture {
 protected:
  // The upload returned keeps the dump open and the report in the uploading state until it is
  // recorded or dropped. A failure ends the process, because callers use the result without
  // looking at it.
  Upload Take(const UUID& uuid) {
    Upload upload;
    CHECK(database_->TakeReportForUpload(uuid, &upload) == kNoError);
    return upload;
  }

  void ExpectNoFiles() {
    EXPECT_THAT(ListDirectory(reports_), IsEmpty());
    EXPECT_THAT(ListDirectory(attachments_), IsEmpty());
  }

  base::FilePath Dump(const UUID& uuid) const { return reports_.Join(uuid.ToWString() + L".dmp"); }
  base::FilePath Attachment(const UUID& uuid) const {
    return attachments_.Join(uuid.ToWString()).Join(L"log.txt");
  }

  // A dump and an attachment, as a writer leaves them before it lists the report.
  UUID AddUnlistedDump(std::string_view content) {
    // The file name has to be the text form of the id, since FindUnlistedDumps() parses the name,
    // builds the path again from the id and skips the file if the two differ.
    UUID uuid;
    uuid.InitializeWithNew();
    test::WriteWholeFile(Dump(uuid), content);
    CHECK(CreateDirectoryIfNecessary(attachments_.Join(uuid.ToWString())));
    test::WriteWholeFile(Attachment(uuid), "lines");
    return uuid;
  }

  // The ids come in the order of the directory listing, not of creation, so a test that expects
  // more than one has to compare without order.
  std::vector<UUID> Unlisted() {
    std::vector<UUID> ids;
    EXPECT_EQ(database_->FindUnlistedDumps(&ids), kNoError);
    return ids;
  }
};

// A missing file counts as not read-only, so a false result alone does not show that the dump
// exists.
bool IsReadOnly(const base::FilePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The dumps of the tests hold "dump" when they are whole.
bool HoldsDump(FileReaderInterface& dump) {
  // One byte more than a whole dump, so that longer content reads as 5 bytes and is refused
  // instead of matching by its first four.
  char content[5];
  return dump.Read(content, sizeof(content)) == 4 && std::string_view(content, 4) == "dump";
}

std::string ReadAll(FileReader& reader) {
  // Room for the short contents used here; anything past 100 bytes would be cut off. The string is
  // then shortened to what was read.
  std::string content(100, '\0');
  content.resize(reader.Read(content.data(), content.size()));
  return content;
}

TEST_F(DatabaseTest, OpensOnlyDirectoriesAndCreatesFilesOnFirstUse) {
  EXPECT_THAT(ListDirectory(path_), testing::UnorderedElementsAre(reports_, attachments_));
  EXPECT_THAT(Pending(), IsEmpty());
  EXPECT_EQ(test::ReadWholeFile(index_), "");
  EXPECT_EQ(CrashReportDatabase::OpenExisting(path_)->DatabasePath(), path_);

  // Only the last directory of a path is created, so "missing\deeper" fails while "missing" does
  // not exist. The index is a file and cannot serve as a database directory either.
  const base::FilePath missing = root_.path().Join(L"missing");
  EXPECT_EQ(CrashReportDatabase::OpenExisting(missing), nullptr);
  EXPECT_EQ(CrashReportDatabase::OpenOrCreate(missing.Join(L"deeper")), nullptr);
  EXPECT_EQ(CrashReportDatabase::OpenOrCreate(index_), nullptr);
  EXPECT_EQ(CrashReportDatabase::OpenOrCreate(base::FilePath()), nullptr);
}

TEST_F(DatabaseTest, AReportIsUploadedAtTheThirdAttemptAndDeleted) {
  // Taken before the report is added. Times are in whole seconds, so the creation time may equal
  // it, hence Ge and not Gt below.
  const int64_t start = std::time(nullptr);
  const UUID uuid = AddReport();
  // The size of 9 is the 4 bytes of "dump" plus the 5 bytes of "lines" in log.txt. It is not kept
  // in the record but measured when the report is described.
  EXPECT_THAT(LookUp(uuid), testing::FieldsAre(uuid, reports_.Join(uuid.ToWString() + L".dmp"), "",
                                               testing::Ge(start), false, 0, 0, false, 9u));

  Upload upload = Take(uuid);
  EXPECT_EQ(ReadAll(*upload->reader()), "dump");
  EXPECT_EQ(ReadAll(upload->attachments().at("log.txt")), "lines");
  EXPECT_THAT(Pending(), IsEmpty());
  EXPECT_THAT(Completed(), IsEmpty());
  Upload second;
  // While the upload is held, the entry is in the uploading state, and taking, skipping and
  // requesting all stop there before they change anything.
  EXPECT_EQ(database_->TakeReportForUpload(uuid, &second), kBusy);
  EXPECT_EQ(database_->MarkUploadSkipped(uuid), kBusy);
  EXPECT_EQ(database_->RequestReportUpload(uuid), kBusy);
  // Dropping an upload without recording it counts as a failed attempt and makes the report
  // pending again. With the failure and the success recorded below, this gives the 3 attempts
  // expected at the end.
  upload.reset();
  EXPECT_EQ(database_->RecordUploadAttempt(Take(uuid).get(), false, ""), kNoError);
  EXPECT_THAT(Pending(), ElementsAre(uuid));

  EXPECT_EQ(database_->RequestReportUpload(uuid), kNoError);
  EXPECT_EQ(database_->RecordUploadAttempt(Take(uuid).get(), true, "server-id"), kNoError);
  EXPECT_THAT(Completed(), ElementsAre(uuid));
  const Report report = LookUp(uuid);
  EXPECT_THAT(report, testing::FieldsAre(uuid, testing::_, "server-id", testing::_, true,
                                         testing::Ge(start), 3, false, 9u));
  // The same time is written to the index and to the settings, where it takes the 8 bytes from
  // offset 16 in the machine's byte order.
  EXPECT_EQ(test::ReadWholeFile(path_.Join(L"settings.dat")).substr(16, 8),
            std::string(reinterpret_cast<const char*>(&report.last_upload_attempt_time), 8));
  // The record still exists, but only a pending report can be taken, and a completed one is
  // answered as not found. A request looks further and tells that the report was uploaded.
  EXPECT_EQ(database_->TakeReportForUpload(uuid, &second), kReportNotFound);
  EXPECT_EQ(database_->RequestReportUpload(uuid), kAlreadyUploaded);

  EXPECT_EQ(database_->DeleteReport(uuid), kNoError);
  EXPECT_EQ(database_->DeleteReport(uuid), kReportNotFound);
  ExpectNoFiles();
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(DatabaseTest, ASkippedReportCanBeRequestedAgain) {
  const UUID first = AddReport();
  const UUID second = AddReport();
  EXPECT_EQ(database_->MarkUploadSkipped(first), kNoError);
  // Not found means here that the report is no longer pending; its record is still in the index,
  // as the next lines show.
  EXPECT_EQ(database_->MarkUploadSkipped(first), kReportNotFound);
  EXPECT_THAT(Completed(), ElementsAre(first));
  EXPECT_FALSE(LookUp(first).uploaded);

  EXPECT_EQ(database_->RequestReportUpload(first), kNoError);
  // A request changes the state of the entry in place, so the report keeps its position before the
  // second one.
  EXPECT_THAT(Pending(), ElementsAre(first, second));
  EXPECT_TRUE(LookUp(first).upload_requested);
  EXPECT_EQ(database_->MarkUploadSkipped(first), kNoError);
  EXPECT_FALSE(LookUp(first).upload_requested);
}

TEST_F(DatabaseTest, AnUnfinishedReportLeavesNothingBehind) {
  auto report = Prepare();
  // Prepare() has already added log.txt, and this name differs only in case. The last error is
  // checked right away, before another call can replace it.
  EXPECT_EQ(report->AddAttachment("LOG.txt"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(report->AddAttachment("..\\escaped"), nullptr);
  report.reset();
  ExpectNoFiles();

  // Without an index the files go all the same.
  ASSERT_TRUE(LoggingRemoveFile(index_) && CreateDirectoryIfNecessary(index_));
  // With a directory in place of the index, the lock cannot be taken. RemoveUnfinishedReport()
  // goes on without it, since a dump that nobody finishes would otherwise stay for good.
  Prepare().reset();
  ExpectNoFiles();
}

TEST_F(DatabaseTest, AReportThatCannotBeListedStaysToBeFiledAgain) {
  auto report = Prepare();
  const UUID uuid = report->uuid();
  ASSERT_TRUE(report->GiveUpAttachment("big.bin"));
  // Preparing a report does not touch the index, so its name is still free. A directory there
  // makes opening the index fail in FinishWritingReport(), which by then has closed the files and
  // marked the report finished, so they are kept.
  ASSERT_TRUE(CreateDirectoryIfNecessary(index_));
  UUID filed;
  EXPECT_EQ(database_->FinishWritingReport(std::move(report), &filed), kDatabaseError);

  ASSERT_TRUE(LoggingRemoveDirectory(index_));
  EXPECT_THAT(Unlisted(), ElementsAre(uuid));
  ASSERT_EQ(database_->SettleUnlistedDumps({uuid}, HoldsDump), kNoError);
  EXPECT_THAT(Pending(), ElementsAre(uuid));
  // Attachments and the names of unfinished ones are looked up on disk by the report's id, so they
  // come back although the first record was never written.
  Upload upload = Take(uuid);
  EXPECT_THAT(upload->unfinished_attachments(), ElementsAre("big.bin"));
  EXPECT_EQ(ReadAll(upload->attachments().at("log.txt")), "lines");
}

TEST_F(DatabaseTest, AnUnfinishedReportIsRemovedUnderTheIndexLock) {
  auto report = Prepare();
  const base::FilePath dump = report->file_path();
  // Holds the index's lock until it is reset. The report is dropped on another thread because its
  // removal waits for this lock.
  std::optional<Metadata> index = Metadata::Open(index_, reports_);
  ASSERT_TRUE(index);
  std::future<void> dropped = std::async(std::launch::async, [&] { report.reset(); });
  // Another handler that held the lock now would find the dump still open, not closed and unlisted.
  EXPECT_EQ(dropped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_TRUE(PathExists(dump));
  // The lock has to be released before get(), which would otherwise wait forever for a removal
  // that waits for the lock.
  index.reset();
  dropped.get();
  ExpectNoFiles();
}

TEST_F(DatabaseTest, AnAttachmentWhoseCopyWasNotFinishedIsNamedInPlaceOfIt) {
  auto report = Prepare();
  ASSERT_TRUE(report->AddAttachment("big.bin")->Write("cut", 3));
  EXPECT_EQ(report->AddAttachment("big.bin"), nullptr);
  UUID uuid;
  ASSERT_EQ(database_->FinishWritingReport(std::move(report), &uuid), kNoError);
  // The 3 bytes of "cut" are not counted: they lie in the directory for unfinished copies, and
  // only the one for finished attachments is measured.
  EXPECT_EQ(LookUp(uuid).total_size, 9u);
  {
    // The scope closes the dump and log.txt before DeleteReport() has to remove them.
    Upload upload = Take(uuid);
    EXPECT_THAT(upload->unfinished_attachments(), ElementsAre("big.bin"));
    ASSERT_EQ(upload->attachments().size(), 1u);
    EXPECT_EQ(ReadAll(upload->attachments().at("log.txt")), "lines");
  }
  EXPECT_EQ(database_->DeleteReport(uuid), kNoError);
  ExpectNoFiles();

  // A report whose copies were all finished leaves no directory for unfinished ones.
  AddReport();
  EXPECT_EQ(ListDirectory(attachments_).size(), 1u);
}

TEST_F(DatabaseTest, AGivenUpCopyIsEmptiedAndNamedInPlaceOfIt) {
  auto report = Prepare();
  ASSERT_TRUE(report->AddAttachment("cut.bin")->Write("cut", 3));
  EXPECT_TRUE(report->GiveUpAttachment("cut.bin"));
  // A copy may be given up before it was begun; an empty file then carries its name.
  EXPECT_TRUE(report->GiveUpAttachment("after.bin"));
  EXPECT_FALSE(report->GiveUpAttachment("..\\escaped"));
  // Built now, because the report is moved away before the path is used.
  const base::FilePath unfinished = attachments_.Join(report->uuid().ToWString() + L".unfinished");
  UUID uuid;
  ASSERT_EQ(database_->FinishWritingReport(std::move(report), &uuid), kNoError);
  EXPECT_EQ(GetFileSize(unfinished.Join(L"cut.bin")), 0u);
  EXPECT_EQ(GetFileSize(unfinished.Join(L"after.bin")), 0u);
  EXPECT_THAT(Take(uuid)->unfinished_attachments(), ElementsAre("after.bin", "cut.bin"));
}

TEST_F(DatabaseTest, AWholeCopyThatCannotBeMovedStaysAsItIsAndIsNamedInPlaceOfIt) {
  auto report = Prepare();
  const std::wstring id = report->uuid().ToWString();
  // What stands in the way of the move.
  ASSERT_TRUE(CreateDirectoryIfNecessary(attachments_.Join(id).Join(L"whole.bin")));
  // The copy is written in full to the directory for unfinished ones, and finishing it means
  // moving it beside log.txt, where the directory of the same name blocks it.
  ASSERT_TRUE(report->AddAttachment("whole.bin")->Write("whole", 5));
  EXPECT_FALSE(report->FinishAttachment("whole.bin"));
  UUID uuid;
  ASSERT_EQ(database_->FinishWritingReport(std::move(report), &uuid), kNoError);
  // All 5 bytes are still there, unlike a copy that was given up, which is emptied.
  EXPECT_EQ(GetFileSize(attachments_.Join(id + L".unfinished").Join(L"whole.bin")), 5u);
  Upload upload = Take(uuid);
  EXPECT_THAT(upload->unfinished_attachments(), ElementsAre("whole.bin"));
  EXPECT_THAT(upload->attachments(), ElementsAre(Pair("log.txt", _)));
}

TEST_F(DatabaseTest, ARecordOutlastsItsMissingDump) {
  const UUID uuid = AddReport();
  const base::FilePath dump = LookUp(uuid).file_path;
  // Listing skips a report with an unusable dump without an error, while the calls that name the
  // report return the reason. None of them removes the record, so the helper can be run again
  // after the next change on disk.
  const auto expect_unusable = [&](OperationStatus status) {
    Report report;
    Upload upload;
    EXPECT_THAT(Pending(), IsEmpty());
    EXPECT_EQ(database_->LookUpReport(uuid, &report), status);
    EXPECT_EQ(database_->TakeReportForUpload(uuid, &upload), status);
    EXPECT_EQ(database_->RequestReportUpload(uuid), status);
  };
  ASSERT_TRUE(LoggingRemoveFile(dump));
  expect_unusable(kReportNotFound);
  // A directory has attributes, so the dump is not missing but cannot be used, and the status
  // changes from not found to a file system error.
  ASSERT_TRUE(CreateDirectoryIfNecessary(dump));
  expect_unusable(kFileSystemError);
  EXPECT_EQ(database_->DeleteReport(uuid), kFileSystemError);
  EXPECT_THAT(log_.Take(), HasSubstr("] DeleteFile "));
}

TEST_F(DatabaseTest, AnIndexThatCannotBeWrittenIsADatabaseError) {
  const UUID uuid = AddReport();
  const base::FilePath dump = LookUp(uuid).file_path;
  const std::string index = test::ReadWholeFile(index_);
  {
    const test::ScopedImportReplacement failing_writes(
        __imp_WriteFile, +[]() -> BOOL {
          SetLastError(ERROR_DISK_FULL);
          return FALSE;
        });
    // DeleteReport() writes the index first and removes files only after that succeeded. In the
    // other order, a failed write would leave a record whose dump is gone.
    EXPECT_EQ(database_->DeleteReport(uuid), kDatabaseError);
  }
  EXPECT_THAT(log_.Take(), HasSubstr("] WriteFile: "));
  EXPECT_TRUE(PathExists(dump));
  EXPECT_EQ(test::ReadWholeFile(index_), index);
  EXPECT_THAT(Pending(), ElementsAre(uuid));
}

// A full disk, where the index can be written over as far as it reaches, and no further.
struct FullDisk {
  // The real function, and the number of bytes the index may occupy. Both are static because the
  // replacement has to be a plain function and cannot capture anything.
  static inline decltype(&WriteFile) write_file;
  static inline LONGLONG index_room;

  // Files other than the index are written as usual. For the index, with room for 100 bytes, a
  // write of 40 bytes at position 80 stores 20 and then fails; one that starts at 100 or beyond
  // stores nothing.
  static BOOL WINAPI Write(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
    wchar_t path[MAX_PATH];
    LARGE_INTEGER position;
    DWORD fits = size;
    if (GetFinalPathNameByHandleW(file, path, MAX_PATH, 0) != 0 &&
        std::wstring_view(path).ends_with(L"\\metadata") &&
        SetFilePointerEx(file, {}, &position, FILE_CURRENT)) {
      fits = std::clamp<LONGLONG>(index_room - position.QuadPart, 0, size);
    }
    // Goes through the saved pointer, as a call to WriteFile here could come back to this function
    // through the replaced slot.
    if (!write_file(file, buffer, fits, written, overlapped)) return FALSE;
    if (fits == size) return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
};

TEST_F(DatabaseTest, AnIndexThatCannotGrowStaysAsItWas) {
  const UUID kept = AddReport();
  const std::string index = test::ReadWholeFile(index_);
  // Has to be read before the replacement is in place, or Write() would call itself. The room
  // equals the present size, so the old record can be written over but a second one does not fit.
  FullDisk::write_file = reinterpret_cast<decltype(&WriteFile)>(__imp_WriteFile);
  FullDisk::index_room = index.size();
  auto report = Prepare();
  const UUID unlisted = report->uuid();
  {
    const test::ScopedImportReplacement full(__imp_WriteFile, &FullDisk::Write);
    UUID uuid;
    EXPECT_EQ(database_->FinishWritingReport(std::move(report), &uuid), kDatabaseError);
  }
  EXPECT_THAT(log_.Take(), HasSubstr("] WriteFile: "));
  // Not a byte may differ, although part of the new index could have been written before the disk
  // was full.
  EXPECT_EQ(test::ReadWholeFile(index_), index);
  EXPECT_THAT(Pending(), ElementsAre(kept));
  EXPECT_THAT(Unlisted(), ElementsAre(unlisted));
}

TEST_F(DatabaseTest, AnIndexThatCannotShrinkReadsAsWritten) {
  const UUID kept = AddReport();
  const UUID deleted = AddReport();
  const base::FilePath dump = LookUp(deleted).file_path;
  // A file cannot shrink while it is mapped.
  const ScopedFileHANDLE file(LoggingOpenFileForRead(index_));
  const ScopedKernelHANDLE mapping(
      CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  // The deletion succeeds although the file keeps its old length. The failure is only logged, and
  // the bytes left behind the remaining record must not be read as another report.
  EXPECT_EQ(database_->DeleteReport(deleted), kNoError);
  EXPECT_THAT(log_.Take(), HasSubstr("] SetEndOfFile: "));
  EXPECT_FALSE(PathExists(dump));
  EXPECT_THAT(Pending(), ElementsAre(kept));

  // The mapping is still held, so the file now has room for two records and lists none. A report
  // added next has to appear alone.
  EXPECT_EQ(database_->DeleteReport(kept), kNoError);
  EXPECT_THAT(Pending(), IsEmpty());
  const UUID added = AddReport();
  EXPECT_THAT(Pending(), ElementsAre(added));
}

TEST_F(DatabaseTest, CleaningRemovesOnlyWhatBelongsToNoReport) {
  const UUID kept = AddReport();
  // Leaves a record and attachments without a dump, which cleaning removes whatever the age given.
  ASSERT_TRUE(LoggingRemoveFile(LookUp(AddReport()).file_path));
  const std::wstring stray = UUID{.data_1 = 1}.ToWString();
  test::WriteWholeFile(reports_.Join(stray + L".dmp"), "");
  test::WriteWholeFile(reports_.Join(L"foreign.dmp"), "");
  ASSERT_TRUE(CreateDirectoryIfNecessary(attachments_.Join(stray)));
  ASSERT_TRUE(CreateDirectoryIfNecessary(attachments_.Join(L"foreign")));

  // A young dump without a record may be a report that is still being written.
  EXPECT_EQ(database_->CleanDatabase(3600), 1);
  // The directories of the kept report, of the stray dump and the foreign one. That of the report
  // without a dump has gone along with its record, the 1 counted above.
  EXPECT_EQ(ListDirectory(attachments_).size(), 3u);
  EXPECT_THAT(log_.Take(), HasSubstr("] unexpected attachment dir name "));

  // A negative age makes every dump old enough, even one just written. The stray dump goes with
  // its attachments; foreign names are not ids, so both the file and the directory stay.
  EXPECT_EQ(database_->CleanDatabase(-3600), 1);
  EXPECT_EQ(ListDirectory(reports_).size(), 2u);
  EXPECT_EQ(ListDirectory(attachments_).size(), 2u);
  EXPECT_EQ(LookUp(kept).total_size, 9u);
}

TEST_F(DatabaseTest, CleaningSparesDumpsBeingWrittenAndAnyWhileTheIndexIsDamaged) {
  std::unique_ptr<CrashReportDatabase::NewReport> writing;
  ASSERT_EQ(database_->PrepareNewReport(&writing), kNoError);
  // At age 0 the dump is old enough to be removed, and it has no record yet. Only the writer's
  // open handle spares it.
  EXPECT_EQ(database_->CleanDatabase(0), 0);
  EXPECT_EQ(log_.Take(), "");
  UUID uuid;
  ASSERT_EQ(database_->FinishWritingReport(std::move(writing), &uuid), kNoError);

  test::WriteWholeFile(index_, "damaged");
  EXPECT_EQ(database_->CleanDatabase(0), 0);
  EXPECT_THAT(log_.Take(), HasSubstr("] failed to read header"));
  EXPECT_EQ(ListDirectory(reports_).size(), 1u);
}

TEST_F(DatabaseTest, OnlyAnUploadThatNobodyHoldsIsReleased) {
  const UUID running = AddReport();
  const UUID abandoned = AddReport();
  const Upload uploads[] = {Take(running), Take(abandoned)};
  // As if the uploader had died: the index still says uploading, but no one holds the dump. The
  // other one stays open, and trying to open it without sharing fails, which shows that it is in
  // use.
  uploads[1]->reader()->Close();
  EXPECT_EQ(database_->ReleaseAbandonedUploads(), kNoError);
  EXPECT_THAT(Pending(), ElementsAre(abandoned));
}

TEST_F(DatabaseTest, ACompletedReportsDumpIsReadOnly) {
  const UUID skipped = AddReport();
  const UUID uploaded = AddReport();
  const UUID lost = AddReport();
  ASSERT_EQ(database_->MarkUploadSkipped(skipped), kNoError);
  EXPECT_TRUE(IsReadOnly(Dump(skipped)));
  ASSERT_EQ(database_->RequestReportUpload(skipped), kNoError);
  EXPECT_FALSE(IsReadOnly(Dump(skipped)));

  // A failed attempt leaves the report pending, so its dump must stay writable, or it would not be
  // found again after the index is lost.
  ASSERT_EQ(database_->RecordUploadAttempt(Take(uploaded).get(), false, ""), kNoError);
  EXPECT_FALSE(IsReadOnly(Dump(uploaded)));
  ASSERT_EQ(database_->RecordUploadAttempt(Take(uploaded).get(), true, "id"), kNoError);
  EXPECT_TRUE(IsReadOnly(Dump(uploaded)));
  EXPECT_EQ(LookUp(uploaded).total_size, 9u);
  EXPECT_EQ(database_->DeleteReport(uploaded), kNoError);
  EXPECT_FALSE(PathExists(Dump(uploaded)));

  // The upload outlasts the index that listed it.
  Upload upload = Take(lost);
  test::WriteWholeFile(index_, "damaged");
  // The record is gone, but the mark is set before it is looked up, so a dump that was already
  // sent is not filed and sent a second time.
  EXPECT_EQ(database_->RecordUploadAttempt(upload.get(), true, "id"), kReportNotFound);
  EXPECT_TRUE(IsReadOnly(Dump(lost)));
  upload.reset();
  // The lost report's dump is left out as read-only and the uploaded one is deleted. The skipped
  // report lost its mark when it was requested again, so it counts as pending.
  EXPECT_THAT(Unlisted(), ElementsAre(skipped));
  EXPECT_THAT(log_.Take(), HasSubstr("] failed to read header"));

  // An empty index is an intact one without records, unlike a damaged one. Cleaning may therefore
  // remove both dumps, and the read-only mark does not hold it back.
  test::WriteWholeFile(index_, "");
  EXPECT_EQ(database_->CleanDatabase(0), 2);
  ExpectNoFiles();
}

TEST_F(DatabaseTest, TidyingMarksCompletedDumpsAndRemovesWhatLostItsDump) {
  const UUID pending = AddReport();
  const UUID skipped = AddReport();
  const UUID uploaded = AddReport();
  const UUID lost = AddReport();
  ASSERT_EQ(database_->MarkUploadSkipped(skipped), kNoError);
  ASSERT_EQ(database_->RecordUploadAttempt(Take(uploaded).get(), true, "id"), kNoError);
  // As earlier versions left them.
  for (const UUID& uuid : {skipped, uploaded}) {
    ASSERT_TRUE(SetFileAttributesW(Dump(uuid).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  ASSERT_TRUE(LoggingRemoveFile(Dump(lost)));
  const base::FilePath orphan = attachments_.Join(UUID{.data_1 = 1}.ToWString() + L".unfinished");
  ASSERT_TRUE(CreateDirectoryIfNecessary(orphan));
  test::WriteWholeFile(orphan.Join(L"log.txt"), "li");

  EXPECT_EQ(database_->Tidy(), kNoError);
  EXPECT_FALSE(IsReadOnly(Dump(pending)));
  EXPECT_TRUE(IsReadOnly(Dump(skipped)));
  EXPECT_TRUE(IsReadOnly(Dump(uploaded)));
  Report report;
  EXPECT_EQ(database_->LookUpReport(lost, &report), kReportNotFound);
  // Nothing is left to count, since Tidy() has already removed the record whose dump was lost.
  EXPECT_EQ(database_->CleanDatabase(0), 0);
  EXPECT_EQ(ListDirectory(attachments_).size(), 3u);
  EXPECT_THAT(log_.Take(), HasSubstr("] GetFileAttributes "));

  // A damaged index tells nothing of the reports, and so nothing is marked or removed.
  ASSERT_TRUE(SetFileAttributesW(Dump(skipped).c_str(), FILE_ATTRIBUTE_NORMAL));
  test::WriteWholeFile(index_, "damaged");
  // No entry can be read, so there is nothing to mark. The attachments stay as well, because a
  // directory is removed only if its report has neither a record nor a dump.
  EXPECT_EQ(database_->Tidy(), kNoError);
  EXPECT_FALSE(IsReadOnly(Dump(skipped)));
  EXPECT_EQ(ListDirectory(reports_).size(), 3u);
  EXPECT_THAT(log_.Take(), HasSubstr("] failed to read header"));
}

TEST_F(DatabaseTest, OnlyUnclaimedDumpsOfOurNamesAreUnlisted) {
  const UUID listed = AddReport();
  const UUID skipped = AddReport();
  ASSERT_EQ(database_->MarkUploadSkipped(skipped), kNoError);
  const UUID unlisted = AddUnlistedDump("dump");
  const UUID open = AddUnlistedDump("dump");
  const ScopedFileHANDLE holder(LoggingOpenFileForRead(Dump(open)));
  // The name holds a valid id but not the extension of a dump; the directory below has the right
  // name but is not a file. Neither may be reported.
  test::WriteWholeFile(reports_.Join(unlisted.ToWString() + L".txt"), "dump");
  ASSERT_TRUE(CreateDirectoryIfNecessary(Dump(UUID{.data_1 = 9})));
  EXPECT_THAT(Unlisted(), ElementsAre(unlisted));

  // A damaged index reads as empty, so that every report's dump is unlisted but a completed one's.
  test::WriteWholeFile(index_, "damaged");
  EXPECT_THAT(Unlisted(), testing::UnorderedElementsAre(listed, unlisted));
  EXPECT_THAT(log_.Take(), HasSubstr("] failed to read header"));
}

TEST_F(DatabaseTest, SettlingFilesWholeDumpsAndRemovesTheRest) {
  // What happens to the dump between the search and the settling. The lock is free in between, so
  // SettleUnlistedDumps() has to check each id again.
  enum class Meanwhile { kNothing, kOpened, kCompleted, kListed, kRemoved };
  struct Case {
    const char* name;
    std::string_view content;
    Meanwhile meanwhile;
    bool filed;
    bool kept;
  };
  constexpr Case kCases[] = {
      {"whole", "dump", Meanwhile::kNothing, true, true},
      {"not whole", "du", Meanwhile::kNothing, false, false},
      {"opened meanwhile", "du", Meanwhile::kOpened, false, true},
      {"completed meanwhile", "du", Meanwhile::kCompleted, false, true},
      {"listed meanwhile", "dump", Meanwhile::kListed, true, true},
      {"removed meanwhile", "dump", Meanwhile::kRemoved, false, false},
  };
  for (const auto& [name, content, meanwhile, filed, kept] : kCases) {
    SCOPED_TRACE(name);
    const UUID uuid = AddUnlistedDump(content);
    ASSERT_THAT(Unlisted(), ElementsAre(uuid));
    const base::FilePath dump = Dump(uuid);
    ScopedFileHANDLE holder;
    switch (meanwhile) {
      case Meanwhile::kNothing:
        break;
      case Meanwhile::kOpened:
        holder.reset(LoggingOpenFileForRead(dump));
        break;
      case Meanwhile::kCompleted:
        ASSERT_TRUE(SetFileAttributesW(dump.c_str(), FILE_ATTRIBUTE_READONLY));
        break;
      case Meanwhile::kListed:
        // By another handler that settles the same dumps.
        ASSERT_EQ(database_->SettleUnlistedDumps({uuid}, HoldsDump), kNoError);
        break;
      case Meanwhile::kRemoved:
        ASSERT_TRUE(LoggingRemoveFile(dump));
        break;
    }
    // A report filed again takes the dump's modification time as its creation time. For the
    // removed dump this stays zero and is not used.
    timespec written = {};
    FileModificationTime(dump, &written);
    // The id is given twice. The second time it has a record, or its dump is gone or still
    // claimed, so it is passed over.
    EXPECT_EQ(database_->SettleUnlistedDumps({uuid, uuid}, HoldsDump), kNoError);

    EXPECT_EQ(Pending(), filed ? std::vector{uuid} : std::vector<UUID>{});
    if (filed) {
      EXPECT_THAT(LookUp(uuid),
                  testing::FieldsAre(uuid, dump, "", written.tv_sec, false, 0, 0, false, 9u));
    }
    EXPECT_EQ(PathExists(dump), kept);
    // Settling passes over a dump that has vanished and leaves its attachments to a later
    // cleaning.
    EXPECT_EQ(PathExists(Attachment(uuid)), kept || meanwhile == Meanwhile::kRemoved);
    EXPECT_THAT(Unlisted(), IsEmpty());
    const std::string log = log_.Take();
    // Both searches give the same position if the text occurs once, and npos if it does not occur
    // at all; they differ only if it occurs twice.
    EXPECT_EQ(log.find("had no record"), log.rfind("had no record"))
        << "at most one filing or removal: " << log;

    // An open or read-only dump would keep the tree from being removed. Setting the attributes
    // fails where the dump is already gone, so the result is not checked. The next case starts
    // with an empty database.
    holder.reset();
    SetFileAttributesW(dump.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::RemoveTree(path_);
    database_ = CrashReportDatabase::OpenOrCreate(path_);
  }
}

}  // namespace
}  // namespace faultbay
