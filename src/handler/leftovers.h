#pragma once

#include <chrono>
#include <vector>

#include "faultbay/client/crash_report_database.h"

namespace faultbay::handler {

// A writer may have closed a dump that it is about to list, or to remove as unfinished: writers of
// earlier versions close a dump before they wait for the index. Every operation on a database
// holds the index's lock only to read, change and write the index, never across an upload or a
// copy, so such a writer gets the lock within milliseconds, or a few seconds on a machine that is
// badly overloaded.
inline constexpr std::chrono::seconds kWritersGrace(10);

// Removes from `database` the records and the attachments that have lost their dump, and returns
// the dumps that no record lists, no process holds open and no completed report owns: such as one
// whose record a damaged index has lost, or one that a handler left unfinished when it died.
std::vector<UUID> FindLeftovers(CrashReportDatabase& database);

// Files each of `leftovers` that is still unlisted again as a pending report if its dump is whole,
// and removes it otherwise. Call it no sooner than kWritersGrace after FindLeftovers.
void SettleLeftovers(CrashReportDatabase& database, const std::vector<UUID>& leftovers);

}  // namespace faultbay::handler
