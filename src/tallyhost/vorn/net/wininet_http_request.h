#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorn/net/blocking_request.h"
#include "vorn/net/wininet_connection_cache.h"
#include "vorn/net/wininet_handle.h"

namespace vorn::net {

// One request as a series of blocking WinINet calls. Only a response with a status from 200 to 206
// comes with its body and header lines. A request is never sent with only some of its headers, and
// a body that was cut short is a failure. A body longer than the request's limit is read no
// further and comes empty. No wait of the request lasts beyond its deadline, and the body is read
// as it arrives, so that a server that trickles it is dropped soon after the deadline.
class WininetHttpRequest : public BlockingRequest {
 public:
  // `connections` must live until the request has run.
  WininetHttpRequest(base::ReferentPtr<ActiveRequest> active, HttpRequest request,
                     Clock::time_point deadline, WininetConnectionCache& connections,
                     const WininetTimeouts& timeouts)
      : BlockingRequest(std::move(active), deadline),
        request_(std::move(request)),
        connections_(connections),
        timeouts_(timeouts) {}

 private:
  RequestResult Perform(ActiveRequest& active, std::vector<std::string>& header_lines) override;

  RequestResult Open(const WininetConnection& connection, const RequestUrl& url);
  RequestResult Send(const std::string& header_block);
  RequestResult Receive(std::string& body, std::vector<std::string>& header_lines);
  RequestResult ReadBody(uint32_t status, std::string& body);
  RequestResult DropBody(std::string& body);
  RequestResult ReadHeaderLines(std::vector<std::string>& lines);

  HttpRequest request_;
  WininetConnectionCache& connections_;
  const WininetTimeouts timeouts_;
  WininetHandle handle_;
};

}  // namespace vorn::net
