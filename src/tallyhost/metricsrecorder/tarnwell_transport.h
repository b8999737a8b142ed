#pragma once

#include <memory>
#include <string>

#include "absl/base/thread_annotations.h"
#include "absl/functional/function_ref.h"
#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"
#include "absl/synchronization/mutex.h"
#include "lumenlog/cplusplus/portable_tarnwell_uploader.h"
#include "lumenlog/cplusplus/store/log_store.h"
#include "lumenlog/cplusplus/tarnwell_logger.h"
#include "metricsrecorder/transport_interface.h"

namespace lumen::games::metricsrecorder {

// Delivers batches to the log-collection service, each as one log event. Thread-safe.
//
// A batch that could not be delivered stays in the store and leaves with a later send. Transports
// with equal log contexts share one store, so it may then travel with another transport's token.
class TarnwellTransport : public TransportInterface {
 public:
  using UploaderFactory = absl::FunctionRef<std::unique_ptr<lumenlog::PortableTarnwellUploader>(
      lumenlog::AuthTokenCallback)>;

  // Creates a transport over the process's store for `log_context` and the platform's HTTP client.
  static absl::StatusOr<std::unique_ptr<TarnwellTransport>> Create(
      const lumenlog::LogContext& log_context, absl::string_view server_url);

  // `logger` writes to `store`, which must outlive the transport.
  TarnwellTransport(lumenlog::LogStore* store, std::unique_ptr<lumenlog::TarnwellLogger> logger,
                    UploaderFactory uploader_factory);

  // Stores the batch, then uploads the oldest stored events and waits for the answer. Fails with
  // FAILED_PRECONDITION, sending nothing, while the server's last requested wait lasts. A cookie in
  // the options also goes with every later request.
  absl::Status Send(absl::string_view serialized_batch, ExportOptions options) override;

  // Like Send, whatever wait the server asked for.
  absl::Status SendNow(absl::string_view serialized_batch, ExportOptions options) override;

  // Sets the bearer token of later uploads. With an empty one they carry no authorization.
  virtual void SetAuthToken(absl::string_view token);

 private:
  absl::Status StoreAndUpload(absl::string_view serialized_batch, ExportOptions options);

  lumenlog::LogStore* const store_;
  const std::unique_ptr<lumenlog::TarnwellLogger> logger_;
  std::unique_ptr<lumenlog::PortableTarnwellUploader> uploader_;
  absl::Mutex token_mu_;
  std::string token_ ABSL_GUARDED_BY(token_mu_);
};

}  // namespace lumen::games::metricsrecorder
