#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "faultbay/util/win/initial_client_data.h"
#include "mini_vitreon/base/file_path.h"

namespace faultbay::handler {

inline constexpr char kUsage[] =
    "usage: faultbay_handler --database=PATH --initial-client-data=DATA [--url=URL] "
    "[--annotation=KEY=VALUE]... [--attachment=PATH]... [--metrics-dir=PATH] [--no-rate-limit]";

// What the first client says on the command line. Narrow text is UTF-8.
struct Options {
  base::FilePath database;
  // Without one, reports stay pending.
  std::string url;
  // These two go into the reports of every client.
  std::map<std::string, std::string> annotations;
  std::vector<base::FilePath> attachments;
  InitialClientData initial_client;
};

// `arguments` excludes the program's name. Null unless they follow kUsage.
std::optional<Options> ParseOptions(std::span<const std::wstring> arguments);

}  // namespace faultbay::handler
