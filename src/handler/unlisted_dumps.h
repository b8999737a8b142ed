#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "faultbay/client/crash_report_database.h"

namespace faultbay::handler {

// The dumps that no record lists, as a handler finds them at its start: such as one whose record a
// damaged index has lost, one that a handler left unfinished when it died, or one that a writer
// could not list. A writer of an earlier version may also have just closed one that it is about to
// list or remove, since such a writer closes a dump before it waits for the index. Every operation
// on a database holds the index's lock only to read, change and write the index, never across an
// upload or a copy, so such a writer gets the lock within milliseconds, or a few seconds on a
// machine that is badly overloaded. The dumps are therefore settled only kWritersGrace after they
// were found. Used on one thread at a time.
class UnlistedDumps {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds kWritersGrace{10};

  // `database` must outlive the object.
  explicit UnlistedDumps(CrashReportDatabase& database) : database_(database) {}

  // Tidies the database (see CrashReportDatabase::Tidy), then finds the dumps, to be settled
  // kWritersGrace after `now`.
  void Find(Clock::time_point now);

  // When the dumps found are to be settled; null if there are none left to settle.
  std::optional<Clock::time_point> due() const;

  // Unless it is too early at `now`, files each dump found that is still unlisted again as a
  // pending report if it is whole, and removes it otherwise. Returns whether it tried. The dumps
  // found are forgotten once it has tried, also where the database could not settle them: a later
  // handler finds those again.
  bool SettleIfDue(Clock::time_point now);

 private:
  CrashReportDatabase& database_;
  std::vector<UUID> found_;
  Clock::time_point due_;
};

}  // namespace faultbay::handler
