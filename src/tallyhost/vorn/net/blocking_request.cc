#include "vorn/net/blocking_request.h"

#include "vorn/net/abstractnetworkmanager.h"

namespace vorn::net {

void BlockingRequest::Run() {
  std::vector<std::string> header_lines;
  RequestResult result = cancelled() ? RequestResult::Cancelled() : Perform(*active_, header_lines);
  AbstractNetworkManager::Complete(*active_, std::move(result), std::move(header_lines));
  // This object lingers until the next purge, and the request must not count as alive till then.
  active_.Reset();
  finished_.Post();
}

}  // namespace vorn::net
