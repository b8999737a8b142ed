#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "absl/functional/any_invocable.h"
#include "vorn/net/request_url.h"
#include "vorn/net/response_info.h"

namespace vorn::net {

// Any other value is sent as GET.
enum class HttpMethod : uint32_t { kGet = 0, kPost = 3, kPut = 4, kDelete = 5 };

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::map<std::string, std::string> headers;
  // Not sent with GET.
  std::string body;
  // Of a longer response body nothing is delivered: the response comes with its status and
  // headers, and an empty body.
  size_t max_response_body_size = std::numeric_limits<size_t>::max();
  // Without them a response comes with its status and body alone. WinINet takes time that grows
  // with the square of their number to hand them over.
  bool want_header_lines = true;
};

using ResponseCallback = absl::AnyInvocable<void(std::string body, const ResponseInfo& info)>;
// For an implementation that can tell how an upload or a download is getting on.
using ProgressCallback = absl::AnyInvocable<void(uint64_t bytes_transferred)>;

// Sends HTTP requests asynchronously. Thread-safe.
class NetworkInterface {
 public:
  virtual ~NetworkInterface() = default;

  // Calls `on_response` exactly once, if it is not empty: on a worker, on the thread that cancels,
  // or before returning. Returns kNoRequest for a request that ended before it could be started.
  virtual RequestId SendRequest(const RequestUrl& url, const HttpRequest& request,
                                ResponseCallback on_response) = 0;

  // The same with progress reports. An implementation that has none answers with HTTP 400.
  virtual RequestId SendRequest(const RequestUrl& url, const HttpRequest& request,
                                ProgressCallback on_upload, ProgressCallback on_download,
                                ResponseCallback on_response) = 0;

  // True if this call ended the request, and for kNoRequest.
  virtual bool CancelRequest(RequestId id) = 0;

  // Cancels all requests, future ones included, and waits until none is alive. A callback must not
  // call this, since its own request is.
  virtual void CancelAllRequests() = 0;
};

}  // namespace vorn::net
