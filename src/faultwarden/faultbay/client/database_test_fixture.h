#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "faultbay/client/crash_report_database.h"
#include "faultbay/testing/log_capture.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {

// An empty database, in a directory of its own below `root_`.
class DatabaseTestFixture : public testing::Test {
 protected:
  using Report = CrashReportDatabase::Report;
  using Upload = std::unique_ptr<CrashReportDatabase::UploadReport>;
  using enum OperationStatus;

  // Has the dump "dump" and the attachment "log.txt" that holds "lines".
  std::unique_ptr<CrashReportDatabase::NewReport> Prepare() {
    std::unique_ptr<CrashReportDatabase::NewReport> report;
    CHECK(database_->PrepareNewReport(&report) == kNoError);
    CHECK(report->writer()->Write("dump", 4) &&
          report->AddAttachment("log.txt")->Write("lines", 5) &&
          report->FinishAttachment("log.txt"));
    return report;
  }

  UUID AddReport() {
    UUID uuid;
    CHECK(database_->FinishWritingReport(Prepare(), &uuid) == kNoError);
    return uuid;
  }

  Report LookUp(const UUID& uuid) {
    Report report;
    EXPECT_EQ(database_->LookUpReport(uuid, &report), kNoError);
    return report;
  }

  std::vector<UUID> Pending() { return Ids(&CrashReportDatabase::ListPendingReports); }
  std::vector<UUID> Completed() { return Ids(&CrashReportDatabase::ListCompletedReports); }

  test::LogCapture log_;
  test::ScopedTempDir root_;
  const base::FilePath path_ = root_.path().Join(L"database");
  const base::FilePath index_ = path_.Join(L"metadata");
  const base::FilePath reports_ = path_.Join(L"reports");
  const base::FilePath attachments_ = path_.Join(L"attachments");
  std::unique_ptr<CrashReportDatabase> database_ = CrashReportDatabase::OpenOrCreate(path_);

 private:
  std::vector<UUID> Ids(OperationStatus (CrashReportDatabase::*list)(std::vector<Report>*)) {
    std::vector<Report> reports;
    EXPECT_EQ((*database_.*list)(&reports), kNoError);
    std::vector<UUID> ids;
    for (const Report& report : reports) ids.push_back(report.uuid);
    return ids;
  }
};

}  // namespace faultbay
