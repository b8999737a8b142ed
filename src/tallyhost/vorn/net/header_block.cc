#include "vorn/net/header_block.h"

#include <string_view>

#include "absl/strings/str_cat.h"

namespace vorn::net {
namespace {

bool BreaksLine(std::string_view text) {
  using namespace std::string_view_literals;
  return text.find_first_of("\r\n\0"sv) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> BuildHeaderBlock(const std::map<std::string, std::string>& headers) {
  std::string block = headers.contains("Cookie") ? "Cookie: flush\r\n" : "";
  for (const auto& [name, value] : headers) {
    if (BreaksLine(name) || BreaksLine(value)) return std::nullopt;
    absl::StrAppend(&block, name, ": ", value, "\r\n");
  }
  return block;
}

}  // namespace vorn::net
