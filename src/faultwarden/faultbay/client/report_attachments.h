#pragma once

// The directory that holds one report's attachments. Most reports have none, so a missing
// directory is no error here. A link in its place is never followed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "faultbay/util/file/file_reader.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay {

uint64_t AttachmentsSize(const base::FilePath& directory);

// The files that can be opened, by their names in UTF-8.
std::map<std::string, FileReader> OpenAttachments(const base::FilePath& directory);

// The names of the files, in UTF-8, sorted.
std::vector<std::string> ListAttachments(const base::FilePath& directory);

// Removes the directory with its files.
void RemoveAttachments(const base::FilePath& directory);

}  // namespace faultbay
