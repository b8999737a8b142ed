#pragma once

#include <cstdint>
#include <memory>

namespace vorn::net {

struct WininetHandleCloser {
  void operator()(void* handle) const;
};

// Owns an HINTERNET.
using WininetHandle = std::unique_ptr<void, WininetHandleCloser>;

// Opens a session with the system's proxy settings and our agent and time-outs. Null on failure.
WininetHandle OpenWininetSession();

// Sets an option whose value is a DWORD or a BOOL.
bool SetWininetOption(const WininetHandle& handle, uint32_t option, uint32_t value);

}  // namespace vorn::net
