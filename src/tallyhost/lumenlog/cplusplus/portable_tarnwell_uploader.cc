/*
 * Takes one batch at a time from a log store, posts it as a serialized LogRequest and waits for
 * the outcome through a future. The HTTP client's completion fulfils the matching promise,
 * possibly on another thread, after it has moved the not-before time that later uploads are
 * checked against. That time and the cookie override are shared between threads and guarded by one
 * mutex. The status that comes back decides whether the batch leaves the store.
 */
#include "lumenlog/cplusplus/portable_tarnwell_uploader.h"

#include <algorithm>
#include <utility>

#include "absl/log/log.h"
#include "absl/memory/memory.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"

namespace lumenlog {
namespace {

constexpr absl::Duration kDefaultWait = absl::Seconds(60);

// The service's answers are some kilobytes at most, and their header lines serve only the log.
constexpr AnswerLimits kAnswerLimits = {.max_body_size = 1 << 20, .header_lines = false};

// No collector that works asks for more, and one answer must not stop uploads for good while the
// store grows.
constexpr absl::Duration kLongestWait = absl::Hours(24);

// Longer time-outs would overflow the steady clock, and are as good as none.
constexpr absl::Duration kLongestTimeout = absl::Hours(24 * 365 * 100);

// An empty body would parse as a valid message with no wait set, so it is tested separately and
// gets the 60 seconds, as does an unreadable one. A body over the size limit arrives empty and is
// treated alike. A request for 90,000,000 ms, which is 25 hours, is cut to 24.
absl::Duration RequestedWait(const std::string& body) {
  wireless_torvik_lumen_lumenlog::LogResponse response;
  if (body.empty() || !response.ParseFromString(body)) return kDefaultWait;
  return std::min(absl::Milliseconds(response.next_request_wait_millis()), kLongestWait);
}

// The codes matter beyond the log: Upload removes a batch on INVALID_ARGUMENT, so only status 400
// may map to it.
absl::Status HttpError(int32_t status_code) {
  switch (status_code) {
    case 400:
      return util::InvalidArgumentError("Request was malformed");
    case 401:
      return util::UnauthenticatedError("Oauth token is invalid");
    case 403:
      return util::MakeStatus(absl::StatusCode::kPermissionDenied,
                              "Error sending LogRequest to tarnwell backend: Forbidden");
    default:
      return util::UnknownError(
          absl::StrCat("Error sending LogRequest to tarnwell backend, error code: ", status_code));
  }
}

// An infinite time-out returns false at once, and the caller then blocks in get(). Others are cut
// to whole seconds, so 1.9 s waits for 1 s, and a negative one only polls.
bool TimesOut(const std::future<absl::Status>& outcome, absl::Duration timeout) {
  if (timeout > kLongestTimeout) return false;
  return outcome.wait_for(absl::ToChronoSeconds(std::max(timeout, absl::ZeroDuration()))) ==
         std::future_status::timeout;
}

}  // namespace

std::string FormatHttpResponse(const HttpResponse& response) {
  std::string text = absl::StrFormat("HttpResponse[%d]", response.status_code);
  if (!response.headers.empty()) text += "\n\tHeaders:";
  for (const auto& [name, value] : response.headers) {
    absl::StrAppend(&text, "\n\t\t", name, ": ", value);
  }
  if (!response.unparsed_headers.empty()) text += "\n\tUnparsed headers:";
  for (const std::string& line : response.unparsed_headers) absl::StrAppend(&text, "\n\t\t", line);
  return text;
}

std::unique_ptr<PortableTarnwellUploader> PortableTarnwellUploader::Create(
    std::unique_ptr<HttpClient> http_client, AuthTokenCallback token_callback,
    std::string_view server_url, absl::Clock* clock) {
  // The constructor is private, so std::make_unique could not call it.
  return absl::WrapUnique(new PortableTarnwellUploader(
      std::move(http_client), std::move(token_callback), server_url, clock));
}

PortableTarnwellUploader::PortableTarnwellUploader(std::unique_ptr<HttpClient> http_client,
                                                   AuthTokenCallback token_callback,
                                                   std::string_view server_url, absl::Clock* clock)
    : token_callback_(std::move(token_callback)),
      server_url_(server_url),
      http_client_(std::move(http_client)),
      clock_(clock) {}

// The answer to a request that timed out can still arrive, and needs the other members.
PortableTarnwellUploader::~PortableTarnwellUploader() { http_client_.reset(); }

absl::Status PortableTarnwellUploader::Upload(LogStore* store, absl::Duration timeout) {
  ASSIGN_OR_RETURN(std::unique_ptr<LogEventSet> batch, store->GetNextBatch());
  if (batch == nullptr) return absl::OkStatus();

  std::future<absl::Status> outcome = SendLogRequest(store->GetLogContext(), *batch);
  // The request carries its own serialized copy of the events, so the batch object may be
  // destroyed here while the request is still on its way.
  if (TimesOut(outcome, timeout)) {
    return util::DeadlineExceededError("Timed out waiting for Tarnwell upload to complete.");
  }
  absl::Status status = outcome.get();
  if (!status.ok()) LOG(ERROR) << "Failed to send to tarnwell: " << status;
  // The server would refuse a malformed batch for ever, and with it everything behind it.
  if (status.ok() || absl::IsInvalidArgument(status)) store->RemoveBatch(std::move(batch));
  return status;
}

absl::Status PortableTarnwellUploader::Upload(LogStore* store) {
  return Upload(store, absl::InfiniteDuration());
}

void PortableTarnwellUploader::SetMuffinetCookie(std::string cookie) {
  absl::MutexLock lock(&mu_);
  cookie_override_ = std::move(cookie);
}

absl::Status PortableTarnwellUploader::CheckNotBefore() {
  const absl::Time now = clock_->TimeNow();
  absl::MutexLock lock(&mu_);
  // The gate is open from the very instant of not_before_ on.
  if (now >= not_before_) return absl::OkStatus();
  return util::FailedPreconditionError(
      absl::StrCat("Not valid for uploading until: ", absl::FormatTime(not_before_)));
}

void PortableTarnwellUploader::ResetNotBefore() {
  absl::MutexLock lock(&mu_);
  not_before_ = absl::InfinitePast();
}

std::future<absl::Status> PortableTarnwellUploader::SendLogRequest(const LogContext& context,
                                                                   const LogEventSet& batch) {
  std::promise<absl::Status> promise;
  // The future must be taken before the promise moves into the completion below.
  std::future<absl::Status> outcome = promise.get_future();
  // A closed gate yields a future that is ready at once. Neither the token callback nor the HTTP
  // client is called, and the batch stays in the store.
  if (absl::Status gate = CheckNotBefore(); !gate.ok()) {
    promise.set_value(std::move(gate));
    return outcome;
  }

  std::string body = BuildLogRequest(context, batch).SerializeAsString();
  HttpHeaders headers;
  if (const std::string token = token_callback_(); !token.empty()) {
    headers["Authorization"] = absl::StrCat("Bearer ", token);
  }
  // The returned cancel handle is dropped, which cancels nothing, so the request runs on even when
  // Upload stops waiting.
  http_client_->Send(
      server_url_, std::move(body), std::move(headers), kAnswerLimits,
      [this, promise = std::move(promise)](absl::StatusOr<HttpResponse> response) mutable {
        // HandleLogResponse runs before the promise is set, so the gate has already moved when a
        // waiting Upload wakes. If there was no response at all, the gate stays as it was.
        promise.set_value(response.ok() ? HandleLogResponse(*response) : response.status());
      });
  return outcome;
}

LogRequest PortableTarnwellUploader::BuildLogRequest(const LogContext& context,
                                                     const LogEventSet& batch) {
  LogRequest request;
  request.set_request_time_ms(absl::ToUnixMillis(clock_->TimeNow()));
  request.set_log_source(context.log_source());
  *request.mutable_client_info() = context.client_info();
  // A batch can hold events as messages and as already serialized strings. Both kinds go into the
  // same request, each in its own field.
  for (const LogEvent& event : batch.log_events()) *request.add_log_event() = event;
  for (const std::string& event : batch.serialized_log_events()) {
    request.add_serialized_log_events(event);
  }
  // Only the cookie override needs the mutex, so it is taken after the events have been copied.
  absl::MutexLock lock(&mu_);
  request.set_muffinet_cookie(cookie_override_.empty() ? context.muffinet_cookie()
                                                       : cookie_override_);
  return request;
}

absl::Status PortableTarnwellUploader::HandleLogResponse(const HttpResponse& response) {
  // The wait counts from the arrival of the answer and applies whatever its status, so a failing
  // server can slow the uploads down too.
  const absl::Time not_before = clock_->TimeNow() + RequestedWait(response.body);
  {
    absl::MutexLock lock(&mu_);
    not_before_ = not_before;
  }
  if (response.status_code == 200) return absl::OkStatus();
  LOG(ERROR) << "Failed sending LogRequest to tarnwell backend: " << FormatHttpResponse(response);
  return HttpError(response.status_code);
}

}  // namespace lumenlog
