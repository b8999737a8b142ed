#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "absl/functional/any_invocable.h"
#include "absl/status/statusor.h"

namespace lumenlog {

using HttpHeaders = std::map<std::string, std::string>;

// A server's answer, whatever its status.
struct HttpResponse {
  int32_t status_code = 0;
  std::string body;
  // A value is all that follows the first colon of its line, leading blank included. Of several
  // lines with one name the last counts.
  HttpHeaders headers;
  // The header lines without a colon, in order of arrival. The status line is not among them.
  std::vector<std::string> unparsed_headers;
};

// What a request takes of its answer.
struct AnswerLimits {
  // Of a longer body nothing is delivered: the response comes with an empty one.
  size_t max_body_size = std::numeric_limits<size_t>::max();
  // Without them a response has neither headers nor unparsed headers.
  bool header_lines = true;
};

// Posts requests asynchronously. Thread-safe.
class HttpClient {
 public:
  // Receives the response, or an error if there was none.
  using Completion = absl::AnyInvocable<void(absl::StatusOr<HttpResponse>)>;
  // Ends its request with CANCELLED, unless it has ended already. Dropping it cancels nothing.
  using CancelHandle = absl::AnyInvocable<void()>;

  virtual ~HttpClient() = default;

  // Starts a POST and returns at once. `completion` runs exactly once, on any thread and possibly
  // before Send returns. It must not destroy the client.
  virtual CancelHandle Send(std::string url, std::string body, HttpHeaders headers,
                            AnswerLimits limits, Completion completion) = 0;
};

}  // namespace lumenlog
