#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "absl/status/status.h"
#include "absl/strings/str_format.h"
#include "absl/strings/str_join.h"
#include "metricsrecorder/export_options.h"
#include "metricsrecorder/transport_interface.h"
#include "qtl/debug_text.h"
#include "tessel/util/status/status.h"

namespace lumen::games::metricsrecorder {

// Sends nothing: prints each batch, a message of type B, as text to standard output without
// flushing it. Fails with INVALID_ARGUMENT for bytes that are no B. Keeps no state.
template <typename B>
class DebugTransport : public TransportInterface {
 public:
  absl::Status Send(std::string_view serialized_batch, ExportOptions options) override {
    PrintOptions(options);
    B batch;
    // A parse that checks the required fields itself would write a log line about them.
    if (!batch.ParsePartialFromString(std::string(serialized_batch)) || !batch.IsInitialized()) {
      absl::PrintF("Export failed (unable to parse from string)");
      return util::InvalidArgumentError("Unable to parse from string");
    }
    absl::PrintF("Exporting:\n%s", qtl::DebugText(batch));
    return absl::OkStatus();
  }

  absl::Status SendNow(std::string_view serialized_batch, ExportOptions options) override {
    return Send(serialized_batch, std::move(options));
  }

 private:
  static void PrintOptions(const ExportOptions& options) {
    if (!options.experiment_tokens.empty()) {
      absl::PrintF("Experiment tokens: %s\n", absl::StrJoin(options.experiment_tokens, ", "));
    }
    if (!options.extra_experiment_ids.empty()) {
      absl::PrintF("Extra experiment ids: %s\n", absl::StrJoin(options.extra_experiment_ids, ", "));
    }
    if (options.muffinet_cookie.has_value()) {
      absl::PrintF("Muffinet cookie: %s\n", *options.muffinet_cookie);
    }
  }
};

}  // namespace lumen::games::metricsrecorder
