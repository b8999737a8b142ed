#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "metricsrecorder/tarnwell_transport.h"
#include "wireless/torvik/lumen/lumenlog/proto/clientanalytics.pb.h"

namespace sablewick::logging {

// Fails with INVALID_ARGUMENT unless `log_source` is one of the product's three.
absl::Status CheckLogSource(int32_t log_source);

// Returns the URL of the log-collection endpoint at `host`. Fails with INVALID_ARGUMENT unless that
// is `host` or `host:port`, so the setting can change no other part of the URL.
absl::StatusOr<std::string> LogEndpointUrl(std::string_view host);

// Returns a transport to the host that TALLYHOST_LOG_HOST names in the environment, or else in the
// build. Transports made from the same arguments share one log store.
absl::StatusOr<std::unique_ptr<lumen::games::metricsrecorder::TarnwellTransport>>
CreateTransportForLogSource(int32_t log_source,
                            wireless_torvik_lumen_lumenlog::SablewickClientInfo client_info);

}  // namespace sablewick::logging
