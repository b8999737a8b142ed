#include "handler/report_writer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "faultbay/util/file/file_reader.h"
#include "handler/minidump_writer.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay::handler {
namespace {

// Stops at the size that the file has now: the client may still be appending to it.
void CopyContent(FileReader& from, FileWriter& to) {
  FileOffset remaining = from.Seek(0, SEEK_END);
  if (from.Seek(0, SEEK_SET) != 0) return;
  std::vector<char> buffer(64 << 10);
  while (remaining > 0) {
    const FileOperationResult count =
        from.Read(buffer.data(), std::min<size_t>(buffer.size(), remaining));
    if (count <= 0 || !to.Write(buffer.data(), count)) return;
    remaining -= count;
  }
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

void ReportWriter::Write(HANDLE process, const std::optional<ClientException>& exception) const {
  std::unique_ptr<CrashReportDatabase::NewReport> report;
  OperationStatus status = database_.PrepareNewReport(&report);
  if (status == OperationStatus::kNoError) {
    ClientRecords records = ReadClientRecords(ProcessMemory(process));
    records.annotations.insert(annotations_.begin(), annotations_.end());
    if (!WriteMinidump(process, exception, records, report->writer()->handle())) return;
    CopyAttachments(*report);
    UUID uuid;
    status = database_.FinishWritingReport(std::move(report), &uuid);
  }
  if (status != OperationStatus::kNoError) {
    LOG_ERROR() << "could not file a report: " << static_cast<int>(status);
  }
}

void ReportWriter::CopyAttachments(CrashReportDatabase::NewReport& report) const {
  std::vector<std::wstring> names;
  for (const base::FilePath& path : attachments_) {
    FileReader original;
    if (!original.Open(path)) continue;
    const std::wstring name = TakeUniqueName(path.FinalComponent().value(), names);
    if (FileWriter* copy = report.AddAttachment(base::ConvertWideToUtf8(name))) {
      CopyContent(original, *copy);
    }
  }
}

}  // namespace faultbay::handler
