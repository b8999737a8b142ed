#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "absl/base/thread_annotations.h"
#include "absl/functional/any_invocable.h"
#include "absl/status/status.h"
#include "absl/synchronization/mutex.h"
#include "absl/time/time.h"
#include "clock/clock_interface.h"
#include "lumenlog/cplusplus/http_client.h"
#include "lumenlog/cplusplus/store/log_store.h"

namespace lumenlog {

using ::wireless_torvik_lumen_lumenlog::LogRequest;

// Returns the access token for the next request. An empty one sends no authorization.
using AuthTokenCallback = absl::AnyInvocable<std::string()>;

// The status code and headers of a response, for the log.
std::string FormatHttpResponse(const HttpResponse& response);

// Posts a store's events to the collection service, and obeys the wait that each answer asks for,
// up to a day: until it has passed, the not-before gate is closed. Thread-safe if the token
// callback is.
class PortableTarnwellUploader {
 public:
  // The clock must outlive the uploader.
  static std::unique_ptr<PortableTarnwellUploader> Create(
      std::unique_ptr<HttpClient> http_client, AuthTokenCallback token_callback,
      std::string_view server_url, absl::Clock* clock = absl::Clock::RealClock());

  virtual ~PortableTarnwellUploader();

  // Sends the store's next batch, if it has one, and waits for the outcome for the whole seconds of
  // `timeout`. The events leave the store on HTTP 200 (OK) and on HTTP 400 (INVALID_ARGUMENT), and
  // stay after anything else. After DEADLINE_EXCEEDED the request goes on and still moves the gate.
  virtual absl::Status Upload(LogStore* store, absl::Duration timeout);
  virtual absl::Status Upload(LogStore* store);

  // Later requests carry this cookie in place of the log context's, unless it is empty.
  virtual void SetMuffinetCookie(std::string cookie);

  // FAILED_PRECONDITION while the gate is closed.
  absl::Status CheckNotBefore();

  // Opens the gate.
  void ResetNotBefore();

 private:
  PortableTarnwellUploader(std::unique_ptr<HttpClient> http_client,
                           AuthTokenCallback token_callback, std::string_view server_url,
                           absl::Clock* clock);

  std::future<absl::Status> SendLogRequest(const LogContext& context, const LogEventSet& batch);
  LogRequest BuildLogRequest(const LogContext& context, const LogEventSet& batch);
  absl::Status HandleLogResponse(const HttpResponse& response);

  AuthTokenCallback token_callback_;
  const std::string server_url_;
  std::unique_ptr<HttpClient> http_client_;
  absl::Clock* const clock_;
  absl::Time not_before_ ABSL_GUARDED_BY(mu_) = absl::UnixEpoch();
  std::string cookie_override_ ABSL_GUARDED_BY(mu_);
  absl::Mutex mu_;
};

}  // namespace lumenlog
