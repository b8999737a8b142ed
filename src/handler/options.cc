#include "handler/options.h"

#include <string_view>

#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay::handler {
namespace {

bool ConsumePrefix(std::wstring_view& text, std::wstring_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(std::span<const std::wstring> arguments) {
  Options options;
  std::optional<InitialClientData> initial_client;
  for (std::wstring_view argument : arguments) {
    // This handler keeps no metrics and limits no rate.
    if (argument == L"--no-rate-limit" || argument.starts_with(L"--metrics-dir=")) continue;

    if (ConsumePrefix(argument, L"--database=")) {
      options.database = base::FilePath(argument);
    } else if (ConsumePrefix(argument, L"--url=")) {
      options.url = base::ConvertWideToUtf8(argument);
    } else if (ConsumePrefix(argument, L"--annotation=")) {
      const std::string pair = base::ConvertWideToUtf8(argument);
      const size_t equals = pair.find('=');
      if (equals == pair.npos) return std::nullopt;
      if (equals > 0) options.annotations[pair.substr(0, equals)] = pair.substr(equals + 1);
    } else if (ConsumePrefix(argument, L"--attachment=")) {
      options.attachments.emplace_back(argument);
    } else if (ConsumePrefix(argument, L"--initial-client-data=")) {
      initial_client = InitialClientData::FromString(base::ConvertWideToUtf8(argument));
    } else {
      return std::nullopt;
    }
  }
  if (options.database.empty() || !initial_client) return std::nullopt;
  options.initial_client = *initial_client;
  return options;
}

}  // namespace faultbay::handler
