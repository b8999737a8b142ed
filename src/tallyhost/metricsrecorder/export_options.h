#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "absl/container/flat_hash_set.h"

namespace lumen::games::metricsrecorder {

// What travels to a transport beside each batch.
struct ExportOptions {
  std::vector<std::string> experiment_tokens;
  std::vector<int64_t> extra_experiment_ids;
  // The browser-identifier cookie. An empty cookie is not the same as none.
  std::optional<std::string> muffinet_cookie;
  absl::flat_hash_set<int64_t> test_codes;
};

}  // namespace lumen::games::metricsrecorder
