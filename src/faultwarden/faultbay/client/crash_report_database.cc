#include "faultbay/client/crash_report_database.h"

#include <utility>

#include "faultbay/client/report_attachments.h"
#include "faultbay/util/file/filesystem.h"
#include "faultbay/util/file/path_checks.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {

CrashReportDatabase::NewReport::NewReport(const UUID& uuid, base::FilePath file_path,
                                          base::FilePath attachments_path, FileWriter writer)
    : uuid_(uuid),
      file_path_(std::move(file_path)),
      attachments_path_(std::move(attachments_path)),
      writer_(std::move(writer)) {}

CrashReportDatabase::NewReport::~NewReport() {
  if (finished_) return;
  CloseFiles();
  LoggingRemoveFile(file_path_);
  RemoveAttachments(attachments_path_);
}

FileWriter* CrashReportDatabase::NewReport::AddAttachment(const std::string& name) {
  const std::wstring wide_name = base::ConvertUtf8ToWide(name);
  if (!IsPlainFileName(wide_name)) {
    LOG_ERROR() << "invalid attachment name " << name;
    return nullptr;
  }
  FileWriter writer;
  if (!CreateDirectoryIfNecessary(attachments_path_) ||
      !writer.Open(attachments_path_.Join(wide_name), FileWriteMode::kCreateOrFail)) {
    return nullptr;
  }
  return &(attachments_[name] = std::move(writer));
}

void CrashReportDatabase::NewReport::CloseFiles() {
  writer_ = FileWriter();
  attachments_.clear();
}

CrashReportDatabase::UploadReport::~UploadReport() {
  if (database_ != nullptr) database_->RecordUploadAttempt(this, /*successful=*/false, "");
}

}  // namespace faultbay
