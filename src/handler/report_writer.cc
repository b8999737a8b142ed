#include "handler/report_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/file/path_checks.h"
#include "handler/minidump_writer.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/utf_conversion.h"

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

// Files of one name from different folders become "name", "2-name" and so on.
std::wstring TakeUniqueName(const std::wstring& name, std::vector<std::wstring>& taken) {
  std::wstring candidate = name;
  const auto clashes = [&](const std::wstring& other) {
    return CompareStringOrdinal(candidate.c_str(), -1, other.c_str(), -1, /*bIgnoreCase=*/TRUE) ==
           CSTR_EQUAL;
  };
  for (int number = 2; std::ranges::any_of(taken, clashes); ++number) {
    candidate = std::to_wstring(number) + L"-" + name;
  }
  return taken.emplace_back(candidate);
}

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
  std::vector<std::wstring> names;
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
    const std::string name = base::ConvertWideToUtf8(TakeUniqueName(file_name, names));
    if (!copying) {
      report.GiveUpAttachment(name);
      continue;
    }
    // A name that is plain and unique can only fail to be created for want of room or access.
    FileWriter* copy = report.AddAttachment(name);
    switch (copy == nullptr ? CopyOutcome::kWriteFailed : CopyContent(original, *copy)) {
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
        // As on a full disk, where the next copies would fail too. The report is filed all the
        // same, without this copy and those after it.
        LOG_ERROR() << "attachment " << name
                    << " was not copied whole: the report names it, and each later one that can be"
                       " opened, unfinished";
        report.GiveUpAttachment(name);
        copying = false;
        break;
    }
  }
}

}  // namespace faultbay::handler
