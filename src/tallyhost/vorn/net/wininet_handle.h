#pragma once

#include <cstdint>
#include <memory>

#include "absl/time/time.h"

namespace vorn::net {

struct WininetHandleCloser {
  void operator()(void* handle) const;
};

// Owns an HINTERNET.
using WininetHandle = std::unique_ptr<void, WininetHandleCloser>;

// How long a request may wait for the server. Whole milliseconds count, and zero means no limit.
struct WininetTimeouts {
  absl::Duration connect = absl::Seconds(30);
  // For each send and each receive of a request.
  absl::Duration transfer = absl::Minutes(5);
  // For the whole of a request, from its start to the last byte of the answer, however the server
  // spreads its bytes over time. As long as the longest single wait, so that a server that is
  // slow but steady is given what one silent to the limit would be.
  absl::Duration exchange = absl::Minutes(5);
};

// Opens a session with the system's proxy settings, our agent and `timeouts`. Null on failure.
WininetHandle OpenWininetSession(const WininetTimeouts& timeouts = {});

// Gives a session, connection or request handle `timeouts`. Those of a session are not inherited
// by its requests everywhere, so each request needs its own.
void SetWininetTimeouts(const WininetHandle& handle, const WininetTimeouts& timeouts);

// Sets an option whose value is a DWORD or a BOOL.
bool SetWininetOption(const WininetHandle& handle, uint32_t option, uint32_t value);

}  // namespace vorn::net
