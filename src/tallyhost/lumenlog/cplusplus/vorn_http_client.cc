/*
 * Sends POST requests through a vorn network manager and turns each outcome into an HttpResponse
 * or an error status. Send wraps the caller's completion in a callback for the manager, and
 * ToHttpResponse decides there: a response type of kNone gives an error, while any other outcome
 * is a response, whatever its HTTP status. Send and the destructor first ask whether the process
 * has already lost its other threads, since then no worker is left to finish a request.
 */
#include "lumenlog/cplusplus/vorn_http_client.h"

#include <string_view>
#include <utility>
#include <vector>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_replace.h"
#include "absl/strings/substitute.h"
#include "absl/time/time.h"
#include "tessel/util/status/status.h"
#include "vorn/base/background_task.h"
#include "vorn/net/platform_network_manager.h"
#include "vorn/port/platform.h"

namespace lumenlog {
namespace {

using vorn::net::AbstractNetworkManager;
using vorn::net::ResponseInfo;

// Ample for a worker that is not blocked to notice its cancellation.
constexpr absl::Duration kWindDownPatience = absl::Milliseconds(250);

// The replacement is a single pass that does not look at its own output, so the backslashes it
// puts in are not doubled by the last rule. Control characters outside the list, such as \x01,
// pass unchanged.
std::string Quote(std::string_view text) {
  const std::string escaped = absl::StrReplaceAll(text, {{"\a", "\\a"},
                                                         {"\b", "\\b"},
                                                         {"\t", "\\t"},
                                                         {"\n", "\\n"},
                                                         {"\v", "\\v"},
                                                         {"\f", "\\f"},
                                                         {"\r", "\\r"},
                                                         {"\"", "\\\""},
                                                         {"'", "\\'"},
                                                         {"\\", "\\\\"}});
  return absl::StrCat("\"", escaped, "\"");
}

std::string Describe(const ResponseInfo& info) {
  std::string headers;
  // Headers may be absent, which leaves the field empty.
  if (info.headers) {
    for (const std::string& line : info.headers->lines()) absl::StrAppend(&headers, "\n\t\t", line);
  }
  return absl::Substitute("ResponseInfo[id: $0, type: $1, code: $2, description: $3, headers: $4]",
                          info.id, static_cast<uint32_t>(info.type), info.code,
                          Quote(info.description), headers);
}

// Used only when there was no response, where `code` holds a result of the network layer. With a
// response the same field holds the HTTP status.
absl::StatusCode StatusCodeOf(const ResponseInfo& info) {
  switch (info.code) {
    case ResponseInfo::kCancelled:
      return absl::StatusCode::kCancelled;
    case ResponseInfo::kFailed:
      return absl::StatusCode::kInternal;
    default:
      return absl::StatusCode::kUnknown;
  }
}

void ParseHeaders(const std::vector<std::string>& lines, HttpResponse& response) {
  for (const std::string& line : lines) {
    // Comparing addresses tells the first line from a later one with the same text, so a second
    // "HTTP/" line is not taken for the status line.
    const bool is_status_line = &line == &lines.front() && line.starts_with("HTTP/");
    if (const size_t colon = line.find(':'); colon != std::string::npos) {
      // Splits at the first colon and keeps the blank after it, so the value of "A: b" is " b". If
      // a name is repeated, the last value wins.
      response.headers[line.substr(0, colon)] = line.substr(colon + 1);
    } else if (!is_status_line) {
      response.unparsed_headers.push_back(line);
    }
  }
}

absl::StatusOr<HttpResponse> ToHttpResponse(std::string body, const ResponseInfo& info) {
  if (info.type == vorn::net::ResponseType::kNone) {
    return util::MakeStatus(StatusCodeOf(info), Describe(info));
  }
  HttpResponse response;
  response.status_code = static_cast<int32_t>(info.code);
  response.body = std::move(body);
  if (info.headers) ParseHeaders(info.headers->lines(), response);
  return response;
}

void WindDown(const vorn::base::ReferentPtr<AbstractNetworkManager>& manager) {
  manager->CancelAllRequests();
  manager->ShutdownHook();
}

}  // namespace

absl::StatusOr<std::unique_ptr<VornHttpClient>> VornHttpClient::Create() {
  auto manager = vorn::net::CreatePlatformNetworkManager(
      vorn::base::AllocationManager::GetInstance().GetDefaultAllocatorForLifetime(
          vorn::base::AllocationLifetime::kLongTerm));
  // Turning null into a status here means that a client from Create has a manager, which Send and
  // the destructor use without a check.
  if (!manager) {
    return util::UnimplementedError("This platform has no network manager");
  }
  return std::make_unique<VornHttpClient>(std::move(manager));
}

VornHttpClient::VornHttpClient(vorn::base::ReferentPtr<AbstractNetworkManager> manager)
    : manager_(std::move(manager)) {}

VornHttpClient::~VornHttpClient() {
  // The workers no longer exist, so an orderly shutdown could wait for them forever. The manager
  // is left to the end of the process instead.
  if (vorn::port::OtherThreadsWereEnded()) {
    manager_.Leak();
  } else if (manager_->CancelAllRequestsWithin(kWindDownPatience)) {
    // The workers noticed the cancellation within the 250 ms, so this thread can shut the manager
    // down without waiting for the network.
    WindDown(manager_);
  } else {
    // A worker is blocked on the network, and may stay so until a time-out minutes from now.
    // Only if no thread can be had does this one wait for that.
    vorn::base::RunInBackground([manager = std::move(manager_)] { WindDown(manager); });
  }
}

HttpClient::CancelHandle VornHttpClient::Send(std::string url, std::string body,
                                              HttpHeaders headers, AnswerLimits limits,
                                              Completion completion) {
  // Without workers the caller would wait for its completion forever.
  if (vorn::port::OtherThreadsWereEnded()) {
    // Runs on the caller's thread before Send returns, so the caller must not hold a lock that its
    // completion takes.
    completion(util::MakeStatus(absl::StatusCode::kCancelled, "The process is exiting"));
    // The request is already complete, so there is nothing to cancel.
    return [] {};
  }
  const vorn::net::RequestId id = manager_->SendRequest(
      vorn::net::RequestUrl(url),
      {.method = vorn::net::HttpMethod::kPost,
       .headers = std::move(headers),
       .body = std::move(body),
       .max_response_body_size = limits.max_body_size,
       .want_header_lines = limits.header_lines},
      [completion = std::move(completion)](std::string reply, const ResponseInfo& info) mutable {
        completion(ToHttpResponse(std::move(reply), info));
      });
  // The weak reference lets the handle outlive the client without keeping the manager alive. Once
  // the manager is gone, cancelling does nothing; otherwise Lock keeps it alive for the length of
  // the call.
  return [weak_manager = vorn::base::WeakRef(manager_), id] {
    if (const auto manager = weak_manager.Lock()) manager->CancelRequest(id);
  };
}

}  // namespace lumenlog
