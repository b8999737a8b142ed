/*
 * Implements the parts of a report's life that need no index: adding, finishing and giving up
 * attachments, and what happens when a report is dropped. A copy is written in the unfinished
 * directory and moved to the attachments directory once it is whole. The destructors call back
 * into the database, which must therefore still exist.
 */
#include "faultbay/client/crash_report_database.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "faultbay/client/report_attachments.h"
#include "faultbay/util/file/file_io.h"
#include "faultbay/util/file/filesystem.h"
#include "faultbay/util/file/path_checks.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {

CrashReportDatabase::NewReport::NewReport(CrashReportDatabase& database, const UUID& uuid,
                                          base::FilePath file_path, base::FilePath attachments_path,
                                          base::FilePath unfinished_path, FileWriter writer)
    : database_(database),
      uuid_(uuid),
      file_path_(std::move(file_path)),
      attachments_path_(std::move(attachments_path)),
      unfinished_path_(std::move(unfinished_path)),
      writer_(std::move(writer)) {}

CrashReportDatabase::NewReport::~NewReport() {
  if (!finished_) database_.RemoveUnfinishedReport(*this);
}

FileWriter* CrashReportDatabase::NewReport::AddAttachment(const std::string& name) {
  const std::wstring wide_name = base::ConvertUtf8ToWide(name);
  // Compares without regard to case, as Windows file names do by default: after "Log.txt", the
  // name "log.txt" is taken.
  const auto taken = [&](const auto& attachment) {
    const std::wstring other = base::ConvertUtf8ToWide(attachment.first);
    return CompareStringOrdinal(wide_name.c_str(), -1, other.c_str(), -1, /*bIgnoreCase=*/TRUE) ==
           CSTR_EQUAL;
  };
  if (!IsPlainFileName(wide_name) || std::ranges::any_of(attachments_, taken)) {
    LOG_ERROR() << "invalid attachment name " << name;
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  FileWriter writer;
  if (!CreateDirectoryIfNecessary(unfinished_path_) ||
      !writer.Open(unfinished_path_.Join(wide_name), FileWriteMode::kCreateOrFail)) {
    return nullptr;
  }
  // A map does not move its elements, so the returned pointer survives later additions. It is
  // valid until CloseFiles clears the map.
  return &(attachments_[name] = std::move(writer));
}

bool CrashReportDatabase::NewReport::FinishAttachment(const std::string& name) {
  const auto attachment = attachments_.find(name);
  if (attachment == attachments_.end()) return false;
  // Closes the file but keeps the entry, so the name stays taken after the move.
  attachment->second = FileWriter();
  const std::wstring wide_name = base::ConvertUtf8ToWide(name);
  const base::FilePath unfinished = unfinished_path_.Join(wide_name);
  const base::FilePath finished = attachments_path_.Join(wide_name);
  if (!CreateDirectoryIfNecessary(attachments_path_)) return false;
  // Fails if the destination exists, as no flag allows replacing it.
  if (!MoveFileExW(unfinished.c_str(), finished.c_str(), MOVEFILE_WRITE_THROUGH)) {
    LOG_LAST_ERROR() << "MoveFileEx " << unfinished;
    return false;
  }
  return true;
}

bool CrashReportDatabase::NewReport::GiveUpAttachment(const std::string& name) {
  const auto attachment = attachments_.find(name);
  if (attachment == attachments_.end()) return AddAttachment(name) != nullptr;
  return LoggingTruncateFile(attachment->second.handle());
}

// Closes the handles first, then removes the unfinished directory, which succeeds only if it is
// empty.
void CrashReportDatabase::NewReport::CloseFiles() {
  writer_ = FileWriter();
  attachments_.clear();
  // It stays only where a copy was never finished.
  RemoveDirectoryW(unfinished_path_.c_str());
}

CrashReportDatabase::UploadReport::~UploadReport() {
  // A null database means that no attempt is left to record.
  if (database_ != nullptr) database_->RecordUploadAttempt(this, /*successful=*/false, "");
}

}  // namespace faultbay
