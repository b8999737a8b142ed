// Changes a report database from a process of its own, after it has set the named event.
//
//   database_worker DATABASE EVENT COUNT   adds and uploads COUNT reports
//   database_worker DATABASE EVENT churn   adds, tries and deletes reports until it is killed

#include <windows.h>

#include <string>

#include "faultbay/client/crash_report_database.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

void Require(OperationStatus status) { CHECK(status == OperationStatus::kNoError); }

UUID AddReport(CrashReportDatabase& database) {
  std::unique_ptr<CrashReportDatabase::NewReport> report;
  Require(database.PrepareNewReport(&report));
  UUID uuid;
  Require(database.FinishWritingReport(std::move(report), &uuid));
  return uuid;
}

void Upload(CrashReportDatabase& database, const UUID& uuid, bool successful) {
  std::unique_ptr<CrashReportDatabase::UploadReport> upload;
  Require(database.TakeReportForUpload(uuid, &upload));
  Require(database.RecordUploadAttempt(upload.get(), successful, uuid.ToString()));
}

[[noreturn]] void Churn(CrashReportDatabase& database) {
  std::vector<CrashReportDatabase::Report> earlier;
  Require(database.ListPendingReports(&earlier));
  while (true) {
    const UUID added = AddReport(database);
    Upload(database, earlier.front().uuid, /*successful=*/false);
    Require(database.DeleteReport(added));
  }
}

}  // namespace
}  // namespace faultbay

int wmain(int argc, wchar_t** argv) {
  logging::SetLogDestination({logging::kLogToStderr});
  CHECK(argc == 4);
  const auto database = faultbay::CrashReportDatabase::OpenExisting(base::FilePath(argv[1]));
  CHECK(database != nullptr);
  CHECK_WIN32(SetEvent(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2])));

  const std::wstring job = argv[3];
  if (job == L"churn") faultbay::Churn(*database);
  for (int left = std::stoi(job); left > 0; --left) {
    faultbay::Upload(*database, faultbay::AddReport(*database), /*successful=*/true);
  }
  return 0;
}
