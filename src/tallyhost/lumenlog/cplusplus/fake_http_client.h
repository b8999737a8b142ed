#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumenlog/cplusplus/http_client.h"
#include "wireless/torvik/lumen/lumenlog/proto/clientanalytics.pb.h"

namespace lumenlog {

// A client for single-threaded tests, which notes log requests and answers them at once.
class FakeHttpClient : public HttpClient {
 public:
  struct Request {
    std::string url;
    HttpHeaders headers;
    wireless_torvik_lumen_lumenlog::LogRequest body;
    AnswerLimits limits;
  };

  static HttpResponse Response(int32_t status_code, std::string body) {
    return {status_code, std::move(body), {}, {}};
  }

  // The collection service's answer, asking for a wait.
  static HttpResponse Response(int32_t status_code, int64_t wait_millis) {
    wireless_torvik_lumen_lumenlog::LogResponse body;
    body.set_next_request_wait_millis(wait_millis);
    return Response(status_code, body.SerializeAsString());
  }

  CancelHandle Send(std::string url, std::string body, HttpHeaders headers, AnswerLimits limits,
                    Completion completion) override {
    requests.push_back({std::move(url), std::move(headers), {}, limits});
    requests.back().body.ParseFromString(body);
    if (answer.has_value()) {
      completion(*answer);
    } else {
      unanswered = std::move(completion);
    }
    return [] {};
  }

  // Without an answer, the latest request's completion is left in `unanswered`.
  std::optional<absl::StatusOr<HttpResponse>> answer = Response(200, 0);
  Completion unanswered;
  std::vector<Request> requests;
};

}  // namespace lumenlog
