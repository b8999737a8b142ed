#include <windows.h>

#include <wininet.h>

#include <algorithm>

#include "vorn/net/wininet_handle.h"

namespace vorn::net {
namespace {

uint32_t Milliseconds(absl::Duration timeout) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(absl::ToInt64Milliseconds(timeout), 0, UINT32_MAX));
}

}  // namespace

void WininetHandleCloser::operator()(void* handle) const { InternetCloseHandle(handle); }

WininetHandle OpenWininetSession(const WininetTimeouts& timeouts) {
  WininetHandle session(
      InternetOpenA("Vorn Network Agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  // Options set on a null handle would become the defaults of the whole process.
  if (!session) return nullptr;
  SetWininetTimeouts(session, timeouts);
  return session;
}

void SetWininetTimeouts(const WininetHandle& handle, const WininetTimeouts& timeouts) {
  SetWininetOption(handle, INTERNET_OPTION_CONNECT_TIMEOUT, Milliseconds(timeouts.connect));
  SetWininetOption(handle, INTERNET_OPTION_SEND_TIMEOUT, Milliseconds(timeouts.transfer));
  SetWininetOption(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, Milliseconds(timeouts.transfer));
}

bool SetWininetOption(const WininetHandle& handle, uint32_t option, uint32_t value) {
  return InternetSetOptionA(handle.get(), option, &value, sizeof(value));
}

}  // namespace vorn::net
