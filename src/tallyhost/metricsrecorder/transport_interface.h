#pragma once

#include <string_view>

#include "absl/status/status.h"
#include "metricsrecorder/export_options.h"

namespace lumen::games::metricsrecorder {

// Carries serialized batches out of the process. Both operations run on the exporting thread, may
// block, and do not keep `serialized_batch` beyond the call.
class TransportInterface {
 public:
  virtual ~TransportInterface() = default;

  // Sends a periodic export. The transport may hold it back for later.
  virtual absl::Status Send(std::string_view serialized_batch, ExportOptions options) = 0;

  // Sends a destination's last export, whatever waiting rule the transport has.
  virtual absl::Status SendNow(std::string_view serialized_batch, ExportOptions options) = 0;
};

}  // namespace lumen::games::metricsrecorder
