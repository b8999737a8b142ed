#include "handler/report_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/path_checks.h"
#include "handler/attachment_names.h"
#include "handler/minidump_writer.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

enum class CopyOutcome { kWhole, kReadFailed, kWriteFailed };

// Stops at the size that the file has now: the client may still be appending to it, or cutting it
// short. A read that fails leaves the copy short of the file.
CopyOutcome CopyContent(FileReader& from, FileWriter& to) {
  FileOffset remaining = from.Seek(0, SEEK_END);
  if (remaining < 0 || from.Seek(0, SEEK_SET) != 0) return CopyOutcome::kReadFailed;
  std::vector<char> buffer(64 << 10);
  while (remaining > 0) {
    const FileOperationResult count =
        from.Read(buffer.data(), std::min<size_t>(buffer.size(), remaining));
    if (count == 0) break;
    if (count < 0) return CopyOutcome::kReadFailed;
    if (!to.Write(buffer.data(), count)) return CopyOutcome::kWriteFailed;
    remaining -= count;
  }
  return CopyOutcome::kWhole;
}

// A copy that fails for one of these stops the copying, since the next copies would fail too.
bool IsNoRoom(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

ReportWriter::ReportWriter(CrashReportDatabase& database, Annotations annotations,
                           std::vector<base::FilePath> attachments)
    : database_(database),
      annotations_(std::move(annotations)),
      attachments_(std::move(attachments)) {}

std::optional<UUID> ReportWriter::Write(HANDLE process,
                                        const std::optional<ClientException>& exception) const {
  // Dropping the report removes what was written of it.
  std::unique_ptr<CrashReportDatabase::NewReport> report;
  OperationStatus status = database_.PrepareNewReport(&report);
  if (status != OperationStatus::kNoError) {
    LOG_ERROR() << "could not file a report: " << static_cast<int>(status);
    return std::nullopt;
  }
  ClientRecords records = ReadClientRecords(ProcessMemory(process));
  records.annotations.insert(annotations_.begin(), annotations_.end());
  if (!WriteMinidump(process, exception, records, report->writer()->handle())) {
    LOG_ERROR() << "could not file a report: its dump was not written whole";
    return std::nullopt;
  }
  CopyAttachments(*report);
  const base::FilePath dump = report->file_path();
  UUID uuid;
  status = database_.FinishWritingReport(std::move(report), &uuid);
  if (status != OperationStatus::kNoError) {
    LOG_ERROR() << "could not file a report: " << static_cast<int>(status) << ". Its dump " << dump
                << " is whole and stays for a later handler to file";
    return std::nullopt;
  }
  return uuid;
}

void ReportWriter::CopyAttachments(CrashReportDatabase::NewReport& report) const {
  AttachmentNames names;
  // Once a copy has found no room, the later ones are only named, which takes far less.
  bool copying = true;
  for (const base::FilePath& path : attachments_) {
    const std::wstring file_name = path.FinalComponent().value();
    // The host may give any path: one that ends in "NUL", say, which would open a device.
    if (!IsPlainFileName(file_name)) {
      LOG_ERROR() << "attachment " << path << " is left out: its name can be no file of a report";
      continue;
    }
    FileReader original;
    if (!original.Open(path)) {
      LOG_ERROR() << "attachment " << path << " is left out: it could not be opened";
      continue;
    }
    const std::string name = names.Take(file_name);
    if (!copying) {
      if (report.GiveUpAttachment(name)) {
        LOG_ERROR() << "attachment " << name
                    << " is not copied, since an earlier copy found no room: the report names it"
                       " unfinished";
      } else {
        LOG_ERROR() << "attachment " << path
                    << " is left out: it is not copied, since an earlier copy found no room, and"
                       " it could not be named";
      }
      continue;
    }
    FileWriter* copy = report.AddAttachment(name);
    if (copy == nullptr) {
      // A full disk stops the copying. Any other cause, such as a numbered name that is too long
      // for the file system, costs this attachment alone, and nothing of it can be kept: the empty
      // file that would name it has the same name.
      copying = !IsNoRoom(GetLastError());
      LOG_LAST_ERROR() << "attachment " << path << " is left out"
                       << (copying ? "" : ", and no later one is copied") << ": its copy " << name
                       << " could not be created";
      continue;
    }
    switch (CopyContent(original, *copy)) {
      case CopyOutcome::kWhole:
        if (!report.FinishAttachment(name)) {
          LOG_ERROR() << "attachment " << name
                      << " was copied whole but not moved into place: the report names it"
                         " unfinished";
        }
        break;
      case CopyOutcome::kReadFailed:
        LOG_ERROR() << "attachment " << name
                    << " could not be read whole: the report names it unfinished";
        report.GiveUpAttachment(name);
        break;
      case CopyOutcome::kWriteFailed:
        // Taken for a full disk. The report is filed all the same, without this copy and those
        // after it. The copy stays, emptied if it can be, and so names the attachment.
        LOG_ERROR() << "attachment " << name
                    << " could not be written whole: the report names it unfinished, and no later"
                       " one is copied";
        report.GiveUpAttachment(name);
        copying = false;
        break;
    }
  }
}

}  // namespace faultbay::handler
