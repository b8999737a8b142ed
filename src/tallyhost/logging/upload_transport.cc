/*
 * Turns a log source, client details and a configured host into a transport for log uploads. The
 * source is checked first, then the host is built into an HTTPS URL, and only when both pass is
 * the log context filled in and handed to the transport. Either failure comes back as
 * INVALID_ARGUMENT before a transport exists.
 */
#include "logging/upload_transport.h"

#include <utility>

#include "absl/algorithm/container.h"
#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "logging/environment.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"
#include "url/canonical_url.h"
#include "wireless/torvik/lumen/lumenlog/cplusplus/proto/log_context.pb.h"
#include "wireless/torvik/lumen/lumenlog/proto/log_source_enum.pb.h"

namespace sablewick::logging {
namespace {

namespace LogSourceEnum = ::wireless_torvik_lumen_lumenlog::LogSourceEnum;

using ::lumen::games::metricsrecorder::TarnwellTransport;
using ::wireless_torvik_lumen_lumenlog::ClientInfo;
using ::wireless_torvik_lumen_lumenlog::SablewickClientInfo;
using ::wireless_torvik_lumen_lumenlog::cplusplus::proto::LogContext;

// Brackets and colons admit IPv6 addresses such as [::1]:1. Characters that would end the host
// part or start another, such as '/', '?', '#', '@' and '%', are left out.
bool IsHostOrPortCharacter(char c) {
  return absl::ascii_isalnum(c) || absl::StrContains(".-_:[]", c);
}

}  // namespace

absl::Status CheckLogSource(int32_t log_source) {
  switch (log_source) {
    case LogSourceEnum::SABLEWICK_RECORDER:
    case LogSourceEnum::SABLEWICK_RECORDER_TESTING:
    case LogSourceEnum::SABLEWICK_RECORDER_AUTOMATION:
      return absl::OkStatus();
    default:
      return util::InvalidArgumentError(absl::StrCat("Invalid log source value: ", log_source));
  }
}

absl::StatusOr<std::string> LogEndpointUrl(std::string_view host) {
  // The empty check must come first, since back() on an empty view is undefined. A trailing colon
  // is refused here because URL syntax allows an empty port.
  if (!host.empty() && host.back() != ':' && absl::c_all_of(host, IsHostOrPortCharacter)) {
    const url::CanonicalUrl url(absl::StrCat("https://", host, "/log?hasfast=true"));
    // The character test lets through values such as "h:1:2" or "[h]", which are left to the URL
    // parser. Port 0 is refused by the comparison.
    if (url.IsValid() && url.EffectivePort() > 0) return url.Spec();
  }
  // The value is not repeated, since a mistaken one may hold a password.
  return util::InvalidArgumentError("TALLYHOST_LOG_HOST is neither host nor host:port");
}

absl::StatusOr<std::unique_ptr<TarnwellTransport>> CreateTransportForLogSource(
    int32_t log_source, SablewickClientInfo client_info) {
  RETURN_IF_ERROR(CheckLogSource(log_source));
  const std::string host =
      ReadEnvironmentVariable("TALLYHOST_LOG_HOST").value_or(TALLYHOST_LOG_HOST);
  ASSIGN_OR_RETURN(const std::string url, LogEndpointUrl(host));

  LogContext context;
  // The cast can only yield one of the accepted sources, because CheckLogSource has already
  // returned for others.
  context.set_log_source(static_cast<LogSourceEnum::LogSource>(log_source));
  context.mutable_client_info()->set_client_type(ClientInfo::SABLEWICK);
  *context.mutable_client_info()->mutable_sablewick_client_info() = std::move(client_info);
  return TarnwellTransport::Create(context, url);
}

}  // namespace sablewick::logging
