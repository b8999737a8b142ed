#include <windows.h>

#include <wininet.h>

#include "vorn/net/wininet_handle.h"

namespace vorn::net {

void WininetHandleCloser::operator()(void* handle) const { InternetCloseHandle(handle); }

WininetHandle OpenWininetSession() {
  constexpr uint32_t kConnectTimeoutMs = 30'000;
  constexpr uint32_t kTransferTimeoutMs = 300'000;
  WininetHandle session(
      InternetOpenA("Vorn Network Agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  // Options set on a null handle would become the defaults of the whole process.
  if (!session) return nullptr;
  SetWininetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeoutMs);
  SetWininetOption(session, INTERNET_OPTION_SEND_TIMEOUT, kTransferTimeoutMs);
  SetWininetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, kTransferTimeoutMs);
  return session;
}

bool SetWininetOption(const WininetHandle& handle, uint32_t option, uint32_t value) {
  return InternetSetOptionA(handle.get(), option, &value, sizeof(value));
}

}  // namespace vorn::net
