#pragma once

#include "faultbay/client/crash_report_database.h"

namespace faultbay::handler {

// Settles what earlier handlers left in `database`. Each whole dump that the index does not list,
// such as one whose record a damaged index has lost, is filed again as a pending report; one that
// is not whole is removed. Dumps that are open, or that belong to completed reports, stay as they
// are. Then records without a dump, and attachments without one, are removed. When it finds dumps
// without a record it first waits about ten seconds, so call it where that holds up nothing else.
void SettleLeftovers(CrashReportDatabase& database);

}  // namespace faultbay::handler
