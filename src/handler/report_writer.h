#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "faultbay/client/crash_report_database.h"
#include "handler/client_records.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay::handler {

// Turns the state of a client into a pending report. Thread-safe.
class ReportWriter {
 public:
  // Every report gets `annotations`, except where its client has a value of its own, and a copy of
  // each attachment as it is at the time, as far as the copies succeed. `database` must outlive the
  // writer.
  ReportWriter(CrashReportDatabase& database, Annotations annotations,
               std::vector<base::FilePath> attachments);

  // Files a report once its dump is written whole, and returns its id. Copies are named as
  // AttachmentNames gives. An attachment is left out where its file name can be no file of a
  // report, such as "NUL", where it cannot be opened, or where its copy cannot be created, as with
  // a name too long for the file system. The report names in place of their content an attachment
  // that could not be read whole, or whose whole copy could not be moved among the finished ones.
  // A copy that finds no room, since it cannot be written or since the disk is full as it is
  // created, stops the copying: the report names that attachment if its copy was created, and each
  // later one that can be opened, where there is room to name it. Each of these is logged. A dump
  // that is not written whole leaves nothing in the database, and one that cannot be filed stays
  // for a later handler to file again.
  std::optional<UUID> Write(HANDLE process, const std::optional<ClientException>& exception) const;

 private:
  void CopyAttachments(CrashReportDatabase::NewReport& report) const;

  CrashReportDatabase& database_;
  const Annotations annotations_;
  const std::vector<base::FilePath> attachments_;
};

}  // namespace faultbay::handler
