#include "tessel/util/status/status_text.h"

#include "absl/strings/str_cat.h"

namespace util {

std::string FullStatusText(const absl::Status& status) {
  std::string text = status.ToString(absl::StatusToStringMode::kWithEverything);
  // Abseil leaves out the message of a moved-from status.
  if (text == "INTERNAL: ") absl::StrAppend(&text, status.message());
  return text;
}

}  // namespace util
