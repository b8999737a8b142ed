/*
 * Puts each batch into a log store as one event, then has an uploader send what the store holds.
 * Send and SendNow share StoreAndUpload and differ only in whether the server's requested wait is
 * lifted first. The uploader asks for the auth token through a callback into the transport, so a
 * token set later reaches it without rebuilding anything.
 */
#include "metricsrecorder/tarnwell_transport.h"

#include <utility>

#include "lumenlog/cplusplus/store/in_memory_log_store.h"
#include "lumenlog/cplusplus/vorn_http_client.h"
#include "tessel/util/status/status_macros.h"

namespace lumen::games::metricsrecorder {
namespace {

constexpr uint32_t kMaxEventsPerUpload = 1000;

}  // namespace

absl::StatusOr<std::unique_ptr<TarnwellTransport>> TarnwellTransport::Create(
    const lumenlog::LogContext& log_context, absl::string_view server_url) {
  ASSIGN_OR_RETURN(std::unique_ptr<lumenlog::HttpClient> client,
                   lumenlog::VornHttpClient::Create());
  ASSIGN_OR_RETURN(lumenlog::LogStore* const store,
                   lumenlog::InMemoryLogStore::GetOrCreate({log_context, kMaxEventsPerUpload}));
  // The lambda captures locals by reference, which holds because the constructor calls it before
  // returning, and only once, as the call moves the client away.
  return std::make_unique<TarnwellTransport>(
      store, std::make_unique<lumenlog::TarnwellLogger>(store),
      [&](lumenlog::AuthTokenCallback token_callback) {
        return lumenlog::PortableTarnwellUploader::Create(std::move(client),
                                                          std::move(token_callback), server_url);
      });
}

TarnwellTransport::TarnwellTransport(lumenlog::LogStore* store,
                                     std::unique_ptr<lumenlog::TarnwellLogger> logger,
                                     UploaderFactory uploader_factory)
    : store_(store), logger_(std::move(logger)) {
  // The callback keeps this, so the transport must stay at one address while the uploader lives.
  uploader_ = uploader_factory([this] {
    // Copied out under the lock, as SetAuthToken may run on another thread during an upload.
    absl::MutexLock lock(&token_mu_);
    return token_;
  });
}

absl::Status TarnwellTransport::Send(absl::string_view serialized_batch, ExportOptions options) {
  return util::StatusBuilder(StoreAndUpload(serialized_batch, std::move(options))).SetPrepend()
         << "Failed to send request to Tarnwell: ";
}

absl::Status TarnwellTransport::SendNow(absl::string_view serialized_batch, ExportOptions options) {
  uploader_->ResetNotBefore();
  return Send(serialized_batch, std::move(options));
}

void TarnwellTransport::SetAuthToken(absl::string_view token) {
  absl::MutexLock lock(&token_mu_);
  token_ = token;
}

absl::Status TarnwellTransport::StoreAndUpload(absl::string_view serialized_batch,
                                               ExportOptions options) {
  std::unique_ptr<lumenlog::PendingLogEvent> event = logger_->NewLogEvent();
  event->source_extension = serialized_batch;
  event->experiment_tokens = std::move(options.experiment_tokens);
  event->extra_experiment_ids = std::move(options.extra_experiment_ids);
  event->test_codes.assign(options.test_codes.begin(), options.test_codes.end());
  // No cookie leaves the uploader's earlier one in place, while an empty one replaces it.
  if (options.muffinet_cookie.has_value()) {
    uploader_->SetMuffinetCookie(*std::move(options.muffinet_cookie));
  }
  RETURN_IF_ERROR(logger_->Log(std::move(event)));
  // Checked only after the event is logged, so a batch held back by the wait is already stored for
  // a later upload.
  RETURN_IF_ERROR(uploader_->CheckNotBefore());
  return uploader_->Upload(store_);
}

}  // namespace lumen::games::metricsrecorder
