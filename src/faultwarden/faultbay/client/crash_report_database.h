#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "faultbay/client/settings.h"
#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/file_writer.h"
#include "faultbay/util/misc/uuid.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

// Log lines carry these numbers.
enum class OperationStatus {
  kNoError = 0,
  // There is no such record, it is in the wrong state, or its dump is gone.
  kReportNotFound = 1,
  // The dump is a directory, or a file could not be created, opened or deleted.
  kFileSystemError = 2,
  // The index or the settings could not be opened or written.
  kDatabaseError = 3,
  // The report is being uploaded.
  kBusy = 4,
  kAlreadyUploaded = 5,
};

// A directory of crash reports:
//
//   settings.dat                  the client id and the upload option
//   metadata                      the index
//   reports\<id>.dmp              the dumps
//   attachments\<id>\             the files that go with a dump
//   attachments\<id>.unfinished\  copies of such files until they are whole
//
// A finished report is pending. It is completed by an upload that succeeds or by being skipped, and
// then its dump is made read-only, which tells it apart from a dump whose record the index has
// lost. Any number of threads and processes may share a database: an operation holds the lock of
// the index, for which it waits without limit. All times are seconds since 1970.
class CrashReportDatabase {
 public:
  struct Report {
    UUID uuid;
    base::FilePath file_path;
    std::string crash_server_id;
    int64_t creation_time = 0;
    bool uploaded = false;
    int64_t last_upload_attempt_time = 0;
    int32_t upload_attempts = 0;
    bool upload_requested = false;
    // The bytes of the dump and the finished attachments.
    uint64_t total_size = 0;
  };

  // A report that is being written. Unless it is handed to FinishWritingReport, its files are
  // removed, under the index's lock where the index can be opened, so that no other handler takes
  // its dump for one that the index has lost. It must not outlive its database.
  class NewReport {
   public:
    ~NewReport();

    const UUID& uuid() const { return uuid_; }
    const base::FilePath& file_path() const { return file_path_; }
    // The dump, which is open for reading as well.
    FileWriter* writer() { return &writer_; }

    // Creates the copy of an attachment, whose writer the report owns. The copy is unfinished until
    // FinishAttachment, and a report filed with an unfinished copy is uploaded without it. Logs and
    // returns null if `name` (UTF-8) is no plain file name, is taken, or cannot be created, and
    // then the thread's last error gives the cause: ERROR_INVALID_NAME for a name that is refused.
    FileWriter* AddAttachment(const std::string& name);
    // Closes the copy of `name`, which is now whole, and moves it among the finished ones. Logs and
    // returns false if it could not be moved, and then it stays unfinished.
    bool FinishAttachment(const std::string& name);
    // Leaves the copy of `name` unfinished for good, so that the report names it in place of its
    // content: empties the copy, which gives its room back, or creates an empty one if there is
    // none. Logs and returns false if it could do neither.
    bool GiveUpAttachment(const std::string& name);

   private:
    friend class CrashReportDatabaseWin;
    NewReport(CrashReportDatabase& database, const UUID& uuid, base::FilePath file_path,
              base::FilePath attachments_path, base::FilePath unfinished_path, FileWriter writer);
    void CloseFiles();

    CrashReportDatabase& database_;
    UUID uuid_;
    base::FilePath file_path_;
    base::FilePath attachments_path_;
    base::FilePath unfinished_path_;
    FileWriter writer_;
    std::map<std::string, FileWriter> attachments_;
    bool finished_ = false;
  };

  // A report that its holder alone may upload. Dropping it with no attempt recorded records a
  // failed one, so it must not outlive its database.
  class UploadReport {
   public:
    ~UploadReport();

    const Report& report() const { return report_; }
    FileReader* reader() { return &reader_; }
    // The finished attachments, by file name in UTF-8.
    std::map<std::string, FileReader>& attachments() { return attachments_; }
    // The names of the attachments whose copies were never finished, in UTF-8.
    const std::vector<std::string>& unfinished_attachments() const {
      return unfinished_attachments_;
    }

   private:
    friend class CrashReportDatabaseWin;
    UploadReport() = default;

    Report report_;
    FileReader reader_;
    std::map<std::string, FileReader> attachments_;
    std::vector<std::string> unfinished_attachments_;
    // Set for as long as an attempt remains to be recorded.
    CrashReportDatabase* database_ = nullptr;
  };

  // These log and return null on failure. Neither creates the parents of `path`.
  static std::unique_ptr<CrashReportDatabase> OpenOrCreate(const base::FilePath& path);
  static std::unique_ptr<CrashReportDatabase> OpenExisting(const base::FilePath& path);

  virtual ~CrashReportDatabase() = default;

  // Never null. The first call creates the settings file if it is missing.
  virtual Settings* GetSettings() = 0;

  virtual OperationStatus PrepareNewReport(std::unique_ptr<NewReport>* report) = 0;
  // Lists `report`, whose dump must be whole, as pending. If the index cannot be opened or written,
  // the files stay unlisted, closed and writable, for a search for unlisted dumps to file them
  // again (see FindUnlistedDumps), and the result is kDatabaseError.
  virtual OperationStatus FinishWritingReport(std::unique_ptr<NewReport> report, UUID* uuid) = 0;

  virtual OperationStatus LookUpReport(const UUID& uuid, Report* report) = 0;

  // These append in the order in which the reports were filed: a dump that is filed again, after
  // the index has lost its record, comes after those that were listed then. A report that is being
  // uploaded, or whose dump is gone, is in neither list.
  virtual OperationStatus ListPendingReports(std::vector<Report>* reports) = 0;
  virtual OperationStatus ListCompletedReports(std::vector<Report>* reports) = 0;

  // These two take pending reports only. `report_metrics` and `reason` have no effect.
  virtual OperationStatus TakeReportForUpload(const UUID& uuid,
                                              std::unique_ptr<UploadReport>* report,
                                              bool report_metrics = true) = 0;
  virtual OperationStatus MarkUploadSkipped(const UUID& uuid, int32_t reason = 0) = 0;

  // Removes the record, the dump and the attachments.
  virtual OperationStatus DeleteReport(const UUID& uuid) = 0;

  // Makes a report pending unless it has been uploaded, and its dump writable again.
  virtual OperationStatus RequestReportUpload(const UUID& uuid) = 0;

  // Removes dumps without a record that are at least `age_seconds` old, unless a report that is
  // being written holds them open or the index is damaged, records without a dump, and attachments
  // without a dump. Returns how many dumps and records went. Whole dumps may be among those without
  // a record: see FindUnlistedDumps.
  virtual int32_t CleanDatabase(int64_t age_seconds) = 0;

  virtual base::FilePath DatabasePath() = 0;

  // Completes the report if `successful`, and makes it pending again otherwise. A successful upload
  // makes the dump read-only even if the index has lost the record meanwhile, so that it is never
  // filed and sent again.
  virtual OperationStatus RecordUploadAttempt(UploadReport* report, bool successful,
                                              const std::string& crash_server_id) = 0;

  // Makes pending again each report whose uploader died while holding it. Uploads that are still
  // running, in any process, are left alone.
  virtual OperationStatus ReleaseAbandonedUploads() = 0;

  // Removes the records whose dump is gone, and the attachments of ids that have neither a record
  // nor a dump, as CleanDatabase does, but no dump. Makes the dump of each completed report
  // read-only where it is not, as earlier versions left them and as a process that died between
  // completing a report and marking it leaves one, so that a later damage to the index does not
  // have it sent again.
  virtual OperationStatus Tidy() = 0;

  // Whether a dump was written whole. It runs while the index is locked, so it should read little
  // more than the dump's headers.
  using WholeDumpCheck = std::function<bool(FileReaderInterface& dump)>;

  // Appends the ids of the dumps named `<id>.dmp` that the index does not list (every dump, if the
  // index is damaged and so reads as empty), that no process holds open, and that are not
  // read-only. Such a dump is one whose record the index has lost, one that a writer left
  // unfinished when it died, one that a writer could not list, or one that a writer of an earlier
  // version has just closed and is about to list or remove: such writers close a dump before they
  // wait for the index. Changes nothing.
  virtual OperationStatus FindUnlistedDumps(std::vector<UUID>* ids) = 0;

  // Settles each of `ids`, all under one lock of the index. A dump that is still unlisted, present,
  // closed and not read-only is filed as a pending report if `is_whole` says so, created when the
  // dump was last written and keeping the attachments of its id, finished or not, and removed with
  // them otherwise. Any other id is left alone, and an id is never listed twice. Each filing and
  // removal is logged. The caller should give writers time to list or remove what it found before
  // it settles it.
  virtual OperationStatus SettleUnlistedDumps(const std::vector<UUID>& ids,
                                              const WholeDumpCheck& is_whole) = 0;

 private:
  // Closes the files of a report that was not finished and removes them.
  virtual void RemoveUnfinishedReport(NewReport& report) = 0;
};

}  // namespace faultbay
