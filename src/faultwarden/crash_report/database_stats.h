#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "faultbay/client/crash_report_database.h"

namespace crash_reporter {

struct DatabaseStats {
  int32_t pending = 0;
  int32_t uploaded = 0;
  int32_t skipped = 0;
};

struct DatabaseFailure {
  // A canonical status code, such as "INTERNAL".
  std::string_view code;
  std::string_view message;
};

using DatabaseStatsOrFailure = std::variant<DatabaseStats, DatabaseFailure>;

// Counts the completed and the pending reports, and describes each of them in the log.
DatabaseStatsOrFailure CountReports(faultbay::CrashReportDatabase& database);

}  // namespace crash_reporter
