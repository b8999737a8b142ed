#include "vorn/port/call_stack.h"

#include "absl/strings/str_format.h"

namespace vorn::port {

std::string CallStack::ToString() {
  if (symbols_.empty()) {
    for (uint64_t address : addresses_) symbols_.push_back(FindSymbol(address));
  }
  std::string text;
  for (size_t i = 1; i < addresses_.size(); ++i) {
    // The two blanks enclose a location field, which stays empty.
    absl::StrAppendFormat(&text, "#%02d pc %016x  ", i - 1, addresses_[i]);
    const auto& [name, displacement] = symbols_[i];
    if (!name.empty()) absl::StrAppendFormat(&text, "(%s+%d)", name, displacement);
    text += '\n';
  }
  return text;
}

}  // namespace vorn::port
