#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "faultbay/client/crash_report_database.h"
#include "faultbay/util/file/locked_file.h"

namespace faultbay {

// A file may hold any other value too.
enum class ReportState : int32_t { kPending = 0, kUploading = 1, kCompleted = 2 };

// The index of a report database, read into memory. Its file stays locked while the object lives.
class Metadata {
 public:
  struct Entry {
    // The index does not know `total_size`.
    CrashReportDatabase::Report report;
    ReportState state = ReportState::kPending;
  };

  // Creates the file if it is missing and waits for its lock. A damaged index is logged and reads
  // as empty. Every report's path lies directly in `reports_directory`.
  static std::optional<Metadata> Open(const base::FilePath& path,
                                      const base::FilePath& reports_directory);

  std::vector<Entry>& entries() { return entries_; }
  // False if the file was damaged, and so reads as empty.
  bool intact() const { return intact_; }
  Entry* Find(const UUID& uuid);

  // Writes the entries as they now are. A process killed meanwhile leaves the old or the new index.
  [[nodiscard]] bool Commit();

 private:
  Metadata(LockedFile file, base::FilePath reports_directory)
      : file_(std::move(file)), reports_directory_(std::move(reports_directory)) {}

  // Returns what is wrong with the file, or null.
  const char* Read();

  LockedFile file_;
  base::FilePath reports_directory_;
  std::vector<Entry> entries_;
  bool intact_ = true;
};

}  // namespace faultbay
