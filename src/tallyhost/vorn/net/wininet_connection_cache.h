#pragma once

#include <map>
#include <string>
#include <utility>

#include "absl/synchronization/mutex.h"
#include "vorn/base/weak_referent.h"
#include "vorn/net/request_url.h"
#include "vorn/net/response_info.h"
#include "vorn/net/wininet_handle.h"

namespace vorn::net {

// A connection handle, closed when the last request lets go of it. The sockets below it are
// WinINet's, which keeps them alive beyond that.
class WininetConnection : public base::WeakReferent {
 public:
  WininetConnection(WininetHandle handle, bool secure)
      : handle_(std::move(handle)), secure_(secure) {}

  void* handle() const { return handle_.get(); }
  bool secure() const { return secure_; }

 private:
  const WininetHandle handle_;
  const bool secure_;
};

// Lets concurrent requests to one scheme, host and port share a connection. Thread-safe.
class WininetConnectionCache {
 public:
  // `session` must outlive the cache and its connections.
  explicit WininetConnectionCache(void* session) : session_(session) {}

  // Sets `connection` if the result is a success.
  RequestResult GetConnection(const RequestUrl& url,
                              base::ReferentPtr<WininetConnection>& connection);

 private:
  void* const session_;
  absl::Mutex mu_;
  std::map<std::string, base::WeakRef<WininetConnection>> connections_ ABSL_GUARDED_BY(mu_);
};

}  // namespace vorn::net
