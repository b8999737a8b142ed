#include "handler/leftovers.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "handler/minidump_check.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

// A writer may have closed a dump that it is about to list, or to remove as unfinished: writers of
// earlier versions close a dump before they wait for the index. Every operation on a database
// holds the index's lock only to read, change and write the index, never across an upload or a
// copy, so such a writer gets the lock within milliseconds, or a few seconds on a machine that is
// badly overloaded. This is waited only when a dump without a record turns up, which is rare.
constexpr std::chrono::seconds kWritersGrace(10);

// Older than any dump, so that the cleaning leaves every dump without a record to the settling.
constexpr int64_t kBeyondAnyAge = std::numeric_limits<int64_t>::max();

}  // namespace

void SettleLeftovers(CrashReportDatabase& database) {
  std::vector<UUID> unlisted;
  if (database.FindUnlistedDumps(&unlisted) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not look for dumps without a record";
  } else if (!unlisted.empty()) {
    std::this_thread::sleep_for(kWritersGrace);
    if (database.SettleUnlistedDumps(unlisted, IsWholeMinidump) != OperationStatus::kNoError) {
      LOG_ERROR() << "could not file the dumps without a record";
    }
  }
  database.CleanDatabase(kBeyondAnyAge);
}

}  // namespace faultbay::handler
