#include <windows.h>

#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "faultbay/client/crash_report_database.h"
#include "faultbay/client/metadata.h"
#include "faultbay/client/report_attachments.h"
#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/filesystem.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

using enum OperationStatus;
using Entry = Metadata::Entry;

// Of the directory that holds the copies of a report's attachments until they are whole.
constexpr wchar_t kUnfinishedSuffix[] = L".unfinished";

OperationStatus CheckDump(const Entry& entry) {
  const DWORD attributes = GetFileAttributesW(entry.report.file_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kReportNotFound;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kFileSystemError : kNoError;
}

OperationStatus CheckPending(const Entry& entry) {
  if (entry.state == ReportState::kPending) return kNoError;
  return entry.state == ReportState::kUploading ? kBusy : kReportNotFound;
}

OperationStatus Commit(Metadata& metadata) { return metadata.Commit() ? kNoError : kDatabaseError; }

// An uploader keeps the dump open from taking a report until it has recorded its attempt.
bool IsOpenElsewhere(const base::FilePath& path) {
  const ScopedFileHANDLE file(CreateFileW(path.c_str(), GENERIC_READ, /*dwShareMode=*/0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  return !file.is_valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// A completed report's dump is read-only, so that once the index has lost the record the dump is
// not taken for a pending report. Returns whether the mark was there. A failure to change it is
// only logged: the mark matters only after a damage, and the operation itself went well.
bool SetCompletedMark(const base::FilePath& dump, bool completed) {
  const DWORD attributes = GetFileAttributesW(dump.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  const bool marked = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (marked == completed) return marked;
  // FILE_ATTRIBUTE_NORMAL is valid only alone.
  DWORD changed = attributes & ~(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
  if (completed) changed |= FILE_ATTRIBUTE_READONLY;
  if (!SetFileAttributesW(dump.c_str(), changed != 0 ? changed : FILE_ATTRIBUTE_NORMAL)) {
    LOG_LAST_ERROR() << "SetFileAttributes " << dump;
  }
  return marked;
}

// Whether a dump without a record may be filed or removed: it is a plain file that no one holds
// open, and no completed report's.
bool IsUnclaimed(const base::FilePath& dump) {
  constexpr DWORD kClaimed =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
  const DWORD attributes = GetFileAttributesW(dump.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kClaimed) == 0 &&
         !IsOpenElsewhere(dump);
}

std::optional<UUID> ParseUuid(const base::FilePath& name) {
  UUID uuid;
  if (!uuid.InitializeFromString(name.value())) return std::nullopt;
  return uuid;
}

}  // namespace

class CrashReportDatabaseWin final : public CrashReportDatabase {
 public:
  explicit CrashReportDatabaseWin(const base::FilePath& path)
      : path_(path), settings_(path.Join(L"settings.dat")) {}

  bool Initialize(bool create) {
    return (create ? CreateDirectoryIfNecessary(path_) : EnsureDirectory(path_)) &&
           CreateDirectoryIfNecessary(ReportsRoot()) &&
           CreateDirectoryIfNecessary(AttachmentsRoot());
  }

  Settings* GetSettings() override {
    std::call_once(settings_once_, [this] { settings_.Initialize(); });
    return &settings_;
  }

  OperationStatus PrepareNewReport(std::unique_ptr<NewReport>* report) override {
    UUID uuid;
    uuid.InitializeWithNew();
    const base::FilePath path = DumpPath(uuid);
    ScopedFileHANDLE file(LoggingOpenFileForReadAndWrite(path, FileWriteMode::kCreateOrFail));
    if (!file.is_valid()) return kFileSystemError;
    report->reset(new NewReport(*this, uuid, path, AttachmentsPath(uuid), UnfinishedPath(uuid),
                                FileWriter(std::move(file))));
    return kNoError;
  }

  OperationStatus FinishWritingReport(std::unique_ptr<NewReport> report, UUID* uuid) override {
    // Closed under the lock, the dump is open or listed whenever another handler looks, unless the
    // index cannot be opened or written. Then it is left for a later search for unlisted dumps to
    // file again, as one whose record was lost: it is whole, and no search found it while it was
    // open.
    std::optional<Metadata> metadata = OpenMetadata();
    report->CloseFiles();
    report->finished_ = true;
    if (!metadata) return kDatabaseError;
    Report& added = metadata->entries().emplace_back().report;
    added.uuid = report->uuid();
    added.file_path = report->file_path();
    added.creation_time = std::time(nullptr);
    if (!metadata->Commit()) return kDatabaseError;
    *uuid = report->uuid();
    return kNoError;
  }

  OperationStatus LookUpReport(const UUID& uuid, Report* report) override {
    return WithEntry(uuid, [&](Metadata&, const Entry& entry) {
      const OperationStatus status = CheckDump(entry);
      if (status == kNoError) *report = Describe(entry);
      return status;
    });
  }

  OperationStatus ListPendingReports(std::vector<Report>* reports) override {
    return ListReports(ReportState::kPending, reports);
  }

  OperationStatus ListCompletedReports(std::vector<Report>* reports) override {
    return ListReports(ReportState::kCompleted, reports);
  }

  OperationStatus TakeReportForUpload(const UUID& uuid, std::unique_ptr<UploadReport>* report,
                                      bool /*report_metrics*/) override {
    std::unique_ptr<UploadReport> taken(new UploadReport);
    const OperationStatus result = WithEntry(uuid, [&](Metadata& metadata, Entry& entry) {
      if (const OperationStatus status = CheckPending(entry); status != kNoError) return status;
      if (const OperationStatus status = CheckDump(entry); status != kNoError) return status;
      if (!taken->reader_.Open(entry.report.file_path)) return kFileSystemError;
      taken->report_ = Describe(entry);
      taken->attachments_ = OpenAttachments(AttachmentsPath(uuid));
      taken->unfinished_attachments_ = ListAttachments(UnfinishedPath(uuid));
      entry.state = ReportState::kUploading;
      return Commit(metadata);
    });
    if (result != kNoError) return result;
    // Dropping a report that `report` still holds takes the index's lock, which is free by now.
    taken->database_ = this;
    *report = std::move(taken);
    return kNoError;
  }

  OperationStatus MarkUploadSkipped(const UUID& uuid, int32_t /*reason*/) override {
    return WithEntry(uuid, [](Metadata& metadata, Entry& entry) {
      if (const OperationStatus status = CheckPending(entry); status != kNoError) return status;
      entry.state = ReportState::kCompleted;
      entry.report.upload_requested = false;
      const OperationStatus status = Commit(metadata);
      if (status == kNoError) SetCompletedMark(entry.report.file_path, true);
      return status;
    });
  }

  OperationStatus DeleteReport(const UUID& uuid) override {
    return WithEntry(uuid, [&](Metadata& metadata, const Entry& entry) {
      const base::FilePath dump = entry.report.file_path;
      std::erase_if(metadata.entries(),
                    [&](const Entry& each) { return each.report.uuid == uuid; });
      if (!metadata.Commit()) return kDatabaseError;
      return RemoveFiles(dump, uuid) ? kNoError : kFileSystemError;
    });
  }

  OperationStatus RequestReportUpload(const UUID& uuid) override {
    return WithEntry(uuid, [](Metadata& metadata, Entry& entry) {
      if (entry.state == ReportState::kUploading) return kBusy;
      if (const OperationStatus status = CheckDump(entry); status != kNoError) return status;
      if (entry.report.uploaded) return kAlreadyUploaded;
      entry.report.upload_requested = true;
      entry.state = ReportState::kPending;
      const OperationStatus status = Commit(metadata);
      if (status == kNoError) SetCompletedMark(entry.report.file_path, false);
      return status;
    });
  }

  int32_t CleanDatabase(int64_t age_seconds) override {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return 0;
    int32_t removed = CleanUnlistedDumps(*metadata, age_seconds);
    removed += RemoveRecordsWithoutDump(*metadata).value_or(0);
    CleanOrphanedAttachments(*metadata);
    return removed;
  }

  base::FilePath DatabasePath() override { return path_; }

  OperationStatus RecordUploadAttempt(UploadReport* upload, bool successful,
                                      const std::string& crash_server_id) override {
    upload->database_ = nullptr;
    // Before the record is looked up: a damaged index may have lost it meanwhile.
    if (successful) SetCompletedMark(upload->report().file_path, true);
    return WithEntry(upload->report().uuid, [&](Metadata& metadata, Entry& entry) {
      if (entry.state != ReportState::kUploading) return kReportNotFound;
      if (const OperationStatus status = CheckDump(entry); status != kNoError) return status;
      Report& report = entry.report;
      report.uploaded = successful;
      report.crash_server_id = crash_server_id;
      report.last_upload_attempt_time = std::time(nullptr);
      if (report.upload_attempts < std::numeric_limits<int32_t>::max()) ++report.upload_attempts;
      if (successful) report.upload_requested = false;
      entry.state = successful ? ReportState::kCompleted : ReportState::kPending;
      const bool written = metadata.Commit() &&
                           GetSettings()->SetLastUploadAttemptTime(report.last_upload_attempt_time);
      return written ? kNoError : kDatabaseError;
    });
  }

  OperationStatus ReleaseAbandonedUploads() override {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    bool changed = false;
    for (auto& [report, state] : metadata->entries()) {
      if (state != ReportState::kUploading || IsOpenElsewhere(report.file_path)) continue;
      state = ReportState::kPending;
      changed = true;
    }
    return changed ? Commit(*metadata) : kNoError;
  }

  OperationStatus Tidy() override {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    const OperationStatus status = RemoveRecordsWithoutDump(*metadata) ? kNoError : kDatabaseError;
    for (const Entry& entry : metadata->entries()) {
      if (entry.state == ReportState::kCompleted) SetCompletedMark(entry.report.file_path, true);
    }
    CleanOrphanedAttachments(*metadata);
    return status;
  }

  OperationStatus FindUnlistedDumps(std::vector<UUID>* ids) override {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    for (const base::FilePath& path : ListDirectory(ReportsRoot())) {
      const std::optional<UUID> uuid = DumpId(path);
      if (uuid && metadata->Find(*uuid) == nullptr && IsUnclaimed(path)) ids->push_back(*uuid);
    }
    return kNoError;
  }

  OperationStatus SettleUnlistedDumps(const std::vector<UUID>& ids,
                                      const WholeDumpCheck& is_whole) override {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    bool filed = false;
    for (const UUID& uuid : ids) {
      const base::FilePath dump = DumpPath(uuid);
      if (metadata->Find(uuid) != nullptr || !IsUnclaimed(dump)) continue;
      const std::optional<bool> whole = IsWhole(dump, is_whole);
      if (!whole) continue;
      if (!*whole) {
        if (RemoveFiles(dump, uuid)) LOG_WARNING() << dump << " had no record and was not whole";
        continue;
      }
      timespec written;
      if (!FileModificationTime(dump, &written)) continue;
      Entry& entry = metadata->entries().emplace_back();
      entry.report.uuid = uuid;
      entry.report.file_path = dump;
      entry.report.creation_time = written.tv_sec;
      filed = true;
      LOG_WARNING() << dump << " had no record and is filed again as pending";
    }
    return filed ? Commit(*metadata) : kNoError;
  }

 private:
  base::FilePath ReportsRoot() const { return path_.Join(L"reports"); }
  base::FilePath AttachmentsRoot() const { return path_.Join(L"attachments"); }
  base::FilePath DumpPath(const UUID& uuid) const {
    return ReportsRoot().Join(uuid.ToWString() + L".dmp");
  }
  base::FilePath AttachmentsPath(const UUID& uuid) const {
    return AttachmentsRoot().Join(uuid.ToWString());
  }
  base::FilePath UnfinishedPath(const UUID& uuid) const {
    return AttachmentsRoot().Join(uuid.ToWString() + kUnfinishedSuffix);
  }

  std::optional<Metadata> OpenMetadata() const {
    return Metadata::Open(path_.Join(L"metadata"), ReportsRoot());
  }

  // Runs `operation` on the locked index and the report's entry in it.
  OperationStatus WithEntry(
      const UUID& uuid, const std::function<OperationStatus(Metadata&, Entry&)>& operation) const {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    Entry* const entry = metadata->Find(uuid);
    return entry == nullptr ? kReportNotFound : operation(*metadata, *entry);
  }

  Report Describe(const Entry& entry) const {
    Report report = entry.report;
    report.total_size =
        GetFileSize(report.file_path) + AttachmentsSize(AttachmentsPath(report.uuid));
    return report;
  }

  OperationStatus ListReports(ReportState state, std::vector<Report>* reports) const {
    std::optional<Metadata> metadata = OpenMetadata();
    if (!metadata) return kDatabaseError;
    for (const Entry& entry : metadata->entries()) {
      if (entry.state == state && CheckDump(entry) == kNoError) reports->push_back(Describe(entry));
    }
    return kNoError;
  }

  // The name of a dump is the text form of its id.
  std::optional<UUID> DumpId(const base::FilePath& path) const {
    const std::optional<UUID> uuid = ParseUuid(path.FinalComponent().WithoutExtension());
    if (!uuid || path != DumpPath(*uuid)) return std::nullopt;
    return uuid;
  }

  // Null if the dump cannot be read.
  static std::optional<bool> IsWhole(const base::FilePath& dump, const WholeDumpCheck& is_whole) {
    FileReader reader;
    if (!reader.Open(dump)) return std::nullopt;
    return is_whole(reader);
  }

  bool RemoveFiles(const base::FilePath& dump, const UUID& uuid) const {
    // A read-only file cannot be deleted.
    const bool marked = SetCompletedMark(dump, false);
    if (!LoggingRemoveFile(dump)) {
      // Without a record and without its mark, the dump would be taken for a pending report.
      if (marked) SetCompletedMark(dump, true);
      return false;
    }
    RemoveAttachments(AttachmentsPath(uuid));
    RemoveAttachments(UnfinishedPath(uuid));
    return true;
  }

  void RemoveUnfinishedReport(NewReport& report) override {
    // Under the lock a dump is listed, held open or gone, so that no one takes it for a report
    // whose record was lost. Without the index, the files go all the same.
    const std::optional<Metadata> metadata = OpenMetadata();
    report.CloseFiles();
    LoggingRemoveFile(report.file_path());
    RemoveAttachments(AttachmentsPath(report.uuid()));
    RemoveAttachments(UnfinishedPath(report.uuid()));
  }

  // Returns how many went, or null if the index could not be written.
  static std::optional<size_t> RemoveRecordsWithoutDump(Metadata& metadata) {
    const size_t removed = std::erase_if(metadata.entries(), [](const Entry& entry) {
      return !IsRegularFile(entry.report.file_path);
    });
    if (removed > 0 && !metadata.Commit()) return std::nullopt;
    return removed;
  }

  int32_t CleanUnlistedDumps(Metadata& metadata, int64_t age_seconds) const {
    // A damaged index lists nothing, and would have every dump taken for unfinished.
    if (!metadata.intact()) return 0;
    const int64_t now = std::time(nullptr);
    int32_t removed = 0;
    for (const base::FilePath& path : ListDirectory(ReportsRoot())) {
      const std::optional<UUID> uuid = ParseUuid(path.FinalComponent().WithoutExtension());
      if (!uuid) continue;
      const Entry* const entry = metadata.Find(*uuid);
      if (entry != nullptr && CheckDump(*entry) != kReportNotFound) continue;
      // Another handler is still writing it.
      if (IsOpenElsewhere(path)) continue;
      timespec written;
      if (!FileModificationTime(path, &written) || now - written.tv_sec < age_seconds) continue;
      if (RemoveFiles(path, *uuid)) ++removed;
    }
    return removed;
  }

  void CleanOrphanedAttachments(Metadata& metadata) const {
    for (const base::FilePath& path : ListDirectory(AttachmentsRoot())) {
      if (!IsDirectory(path, /*allow_link=*/false)) continue;
      const base::FilePath name = path.FinalComponent();
      const std::optional<UUID> uuid =
          ParseUuid(name.ExtensionWithDot() == kUnfinishedSuffix ? name.WithoutExtension() : name);
      if (!uuid) {
        LOG_ERROR() << "unexpected attachment dir name " << path;
      } else if (metadata.Find(*uuid) == nullptr && !PathExists(DumpPath(*uuid))) {
        RemoveAttachments(path);
      }
    }
  }

  const base::FilePath path_;
  Settings settings_;
  std::once_flag settings_once_;
};

namespace {

std::unique_ptr<CrashReportDatabase> OpenDatabase(const base::FilePath& path, bool create) {
  auto database = std::make_unique<CrashReportDatabaseWin>(path);
  if (!database->Initialize(create)) return nullptr;
  return database;
}

}  // namespace

std::unique_ptr<CrashReportDatabase> CrashReportDatabase::OpenOrCreate(const base::FilePath& path) {
  return OpenDatabase(path, /*create=*/true);
}

std::unique_ptr<CrashReportDatabase> CrashReportDatabase::OpenExisting(const base::FilePath& path) {
  return OpenDatabase(path, /*create=*/false);
}

}  // namespace faultbay
