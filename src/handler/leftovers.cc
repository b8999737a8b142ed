#include "handler/leftovers.h"

#include <cstdint>
#include <limits>

#include "handler/minidump_check.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

// Older than any dump, so that the cleaning leaves every dump without a record to the settling.
constexpr int64_t kBeyondAnyAge = std::numeric_limits<int64_t>::max();

}  // namespace

std::vector<UUID> FindLeftovers(CrashReportDatabase& database) {
  database.CleanDatabase(kBeyondAnyAge);
  std::vector<UUID> leftovers;
  if (database.FindUnlistedDumps(&leftovers) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not look for dumps without a record";
  }
  return leftovers;
}

void SettleLeftovers(CrashReportDatabase& database, const std::vector<UUID>& leftovers) {
  if (database.SettleUnlistedDumps(leftovers, IsWholeMinidump) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not file the dumps without a record";
  }
}

}  // namespace faultbay::handler
