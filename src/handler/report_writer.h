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
  // each attachment that can be read at the time. `database` must outlive the writer.
  ReportWriter(CrashReportDatabase& database, Annotations annotations,
               std::vector<base::FilePath> attachments);

  // Files a report only once all of it is written, and returns its id. A failure, such as a full
  // disk, is logged and leaves nothing in the database.
  std::optional<UUID> Write(HANDLE process, const std::optional<ClientException>& exception) const;

 private:
  // False if a copy could not be written.
  bool CopyAttachments(CrashReportDatabase::NewReport& report) const;

  CrashReportDatabase& database_;
  const Annotations annotations_;
  const std::vector<base::FilePath> attachments_;
};

}  // namespace faultbay::handler
