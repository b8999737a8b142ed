#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace faultbay::handler {

// Gives the attachments of one report names that no two of its copies share, compared as Windows
// compares file names: without regard to case, and as the names will be written. Not thread-safe.
class AttachmentNames {
 public:
  // The name, in UTF-8, of the copy of a file named `file_name`, which must be a plain file name.
  // It is the name as Windows writes it, without trailing dots and blanks, and after the trip
  // through UTF-8, which turns each unpaired surrogate into U+FFFD. A name that an earlier copy has
  // taken becomes "2-name", or "3-name" if that is taken too, and so on.
  std::string Take(std::wstring_view file_name);

 private:
  std::vector<std::wstring> taken_;
};

}  // namespace faultbay::handler
