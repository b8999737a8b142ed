#include "crash_report/database_stats.h"

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "crash_report/strict_conversion.h"
#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

using Report = faultbay::CrashReportDatabase::Report;

struct UploadCount {
  int32_t uploaded = 0;
  int32_t not_uploaded = 0;
};

// RFC 3339 in UTC. A time that has no such form comes from a damaged index and stays a number.
std::string FormatTime(int64_t unix_seconds) {
  using namespace std::chrono;
  const sys_seconds time{seconds(unix_seconds)};
  if (time < sys_days(year(0) / 1 / 1) || time >= sys_days(year(10000) / 1 / 1)) {
    return std::to_string(unix_seconds);
  }
  const sys_days midnight = floor<days>(time);
  const year_month_day date(midnight);
  const int second_of_day = (time - midnight).count();
  return base::FormatString("%04d-%02u-%02uT%02d:%02d:%02d+00:00", static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                            second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}

UploadCount DumpReports(const std::vector<Report>& reports) {
  UploadCount count;
  std::ostringstream text;
  for (const Report& report : reports) {
    text << "\nDump: " << Printable(report.file_path.value()) << "\n"
         << "Crash server ID: " << report.crash_server_id << "\n"
         << "Creation time: " << FormatTime(report.creation_time) << "\n"
         << "Uploaded: " << std::boolalpha << report.uploaded << "\n"
         << "Last upload attempt: " << FormatTime(report.last_upload_attempt_time) << "\n"
         << "Upload attempts: " << report.upload_attempts << "\n";
    ++(report.uploaded ? count.uploaded : count.not_uploaded);
  }
  LOG_INFO() << text.str();
  return count;
}

DatabaseFailure ListFailure(std::string_view message, faultbay::OperationStatus status) {
  LOG_ERROR() << message << ": " << static_cast<int>(status);
  return {"INTERNAL", message};
}

}  // namespace

DatabaseStatsOrFailure CountReports(faultbay::CrashReportDatabase& database) {
  using enum faultbay::OperationStatus;

  LOG_INFO() << "*** Completed (uploaded or skipped) reports";
  std::vector<Report> reports;
  if (const auto status = database.ListCompletedReports(&reports); status != kNoError) {
    return ListFailure("Can't read completed reports", status);
  }
  const UploadCount completed = DumpReports(reports);

  LOG_INFO() << "*** Pending reports";
  reports.clear();
  if (const auto status = database.ListPendingReports(&reports); status != kNoError) {
    return ListFailure("Can't read pending reports", status);
  }
  const UploadCount pending = DumpReports(reports);
  if (pending.uploaded > 0) {
    LOG_ERROR() << "Found " << pending.uploaded << " uploaded reports in pending list";
  }

  return DatabaseStats{.pending = pending.not_uploaded,
                       .uploaded = completed.uploaded,
                       .skipped = completed.not_uploaded};
}

}  // namespace crash_reporter
