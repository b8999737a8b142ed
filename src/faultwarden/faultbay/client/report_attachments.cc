#include "faultbay/client/report_attachments.h"

#include <algorithm>
#include <utility>

#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/filesystem.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {
namespace {

bool IsPresent(const base::FilePath& directory) {
  return PathExists(directory) && IsDirectory(directory, /*allow_link=*/false);
}

}  // namespace

uint64_t AttachmentsSize(const base::FilePath& directory) {
  return IsPresent(directory) ? GetDirectorySize(directory) : 0;
}

std::map<std::string, FileReader> OpenAttachments(const base::FilePath& directory) {
  std::map<std::string, FileReader> readers;
  if (!IsPresent(directory)) return readers;
  for (const base::FilePath& path : ListDirectory(directory)) {
    if (FileReader reader; IsRegularFile(path) && reader.Open(path)) {
      readers.emplace(base::ConvertWideToUtf8(path.FinalComponent().value()), std::move(reader));
    }
  }
  return readers;
}

std::vector<std::string> ListAttachments(const base::FilePath& directory) {
  std::vector<std::string> names;
  if (!IsPresent(directory)) return names;
  for (const base::FilePath& path : ListDirectory(directory)) {
    if (IsRegularFile(path))
      names.push_back(base::ConvertWideToUtf8(path.FinalComponent().value()));
  }
  // Some file systems list files in the order in which they were made.
  std::ranges::sort(names);
  return names;
}

void RemoveAttachments(const base::FilePath& directory) {
  if (!IsPresent(directory)) return;
  for (const base::FilePath& path : ListDirectory(directory)) LoggingRemoveFile(path);
  LoggingRemoveDirectory(directory);
}

}  // namespace faultbay
