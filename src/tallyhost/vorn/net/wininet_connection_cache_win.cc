#include <windows.h>

#include <wininet.h>

#include "absl/strings/str_cat.h"
#include "vorn/net/wininet_connection_cache.h"
#include "vorn/net/wininet_error.h"

namespace vorn::net {

RequestResult WininetConnectionCache::GetConnection(
    const RequestUrl& url, base::ReferentPtr<WininetConnection>& connection) {
  constexpr uint32_t kMaxSocketsPerServer = 20;
  const std::string scheme = url.GetScheme();
  const std::string host = url.GetHost();
  const int32_t port = url.GetEffectivePort();

  absl::MutexLock lock(&mu_);
  base::WeakRef<WininetConnection>& cached =
      connections_[absl::StrCat(scheme, "://", host, ":", port)];
  connection = cached.Lock();
  if (connection) return RequestResult::Ok();

  WininetHandle handle(InternetConnectA(session_, host.c_str(), static_cast<INTERNET_PORT>(port),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!handle) return LastWininetFailure();
  SetWininetOption(handle, INTERNET_OPTION_MAX_CONNS_PER_SERVER, kMaxSocketsPerServer);
  const bool secure = scheme == "https" || port == INTERNET_DEFAULT_HTTPS_PORT;
  connection = base::MakeReferent<WininetConnection>(nullptr, std::move(handle), secure);
  cached = base::WeakRef(connection);
  return RequestResult::Ok();
}

}  // namespace vorn::net
