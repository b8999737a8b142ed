#pragma once

#include <memory>
#include <string>

#include "absl/status/statusor.h"
#include "lumenlog/cplusplus/http_client.h"
#include "vorn/base/shareable.h"

namespace vorn::net {
class AbstractNetworkManager;
}

namespace lumenlog {

// The HTTP client over a vorn network manager. A request without a response completes with
// CANCELLED if it was cancelled and with INTERNAL if the network layer failed; the message names
// the cause. Completions run on the manager's workers, or on the thread that cancels.
class VornHttpClient : public HttpClient {
 public:
  // Creates a client with a WinINet manager of its own, whose workers start at once. Fails with
  // UNIMPLEMENTED on a platform that has no network manager.
  static absl::StatusOr<std::unique_ptr<VornHttpClient>> Create();

  explicit VornHttpClient(vorn::base::ReferentPtr<vorn::net::AbstractNetworkManager> manager);

  // Cancels what is outstanding and returns once every completion has run. It does not wait for a
  // silent server: a manager that is blocked on one winds down in the background.
  ~VornHttpClient() override;

  // The cancel handle may outlive the client.
  CancelHandle Send(std::string url, std::string body, HttpHeaders headers, AnswerLimits limits,
                    Completion completion) override;

 private:
  vorn::base::ReferentPtr<vorn::net::AbstractNetworkManager> manager_;
};

}  // namespace lumenlog
