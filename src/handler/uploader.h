#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "faultbay/client/crash_report_database.h"
#include "handler/unlisted_dumps.h"

namespace faultbay::handler {

// Uploads pending reports on a thread of its own. It begins with those that earlier handlers left,
// in the order in which they were filed, but a report that it is told of goes before those that
// remain, once the upload under way has ended. A whole dump that the index does not list, as a
// damaged index leaves them, is filed again ten seconds after the start, or once the upload under
// way then has ended, and uploaded after the others; one that is not whole is removed, and so is a
// listed report whose dump is not whole. It tries each report once; one that fails stays pending
// for a later handler. While uploads are switched off it marks reports as skipped, unless their
// upload was requested. Thread-safe.
class Uploader {
 public:
  // Nothing is sent if `url` is empty. `database` must outlive the uploader.
  Uploader(CrashReportDatabase& database, std::string url);

  // Waits until every report that it was told of has been tried.
  ~Uploader();

  // Says that `report` has just been filed. Does not wait.
  void Notify(const UUID& report);

 private:
  void Run();
  // Once they are due. Those that it files wait for the next round of uploads.
  void SettleUnlistedDumps();
  void ProcessPendingReports();
  // Those that it was told of, in the order in which they came.
  void ProcessNewReports();
  std::optional<UUID> TakeNewReport();
  void Process(const CrashReportDatabase::Report& report);

  // Returns the server's id for the report.
  std::optional<std::string> Post(CrashReportDatabase::UploadReport& upload);

  CrashReportDatabase& database_;
  const std::string url_;
  std::set<std::string> tried_;  // Report ids. Used only on the thread.
  UnlistedDumps unlisted_;       // Used only on the thread.

  std::mutex mutex_;
  std::condition_variable changed_;
  bool has_work_ = true;          // Guarded by mutex_.
  bool finishing_ = false;        // Guarded by mutex_.
  std::deque<UUID> new_reports_;  // Guarded by mutex_.

  std::thread thread_;
};

}  // namespace faultbay::handler
