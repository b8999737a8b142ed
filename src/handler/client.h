#pragma once

#include <windows.h>

#include <optional>

#include "faultbay/util/win/initial_client_data.h"
#include "faultbay/util/win/registration_protocol_win.h"
#include "faultbay/util/win/scoped_handle.h"

namespace faultbay::handler {

// The handler's hold on one process that it serves.
struct Client {
  // Takes over the handles that the starting process left us, except the pipe.
  static Client Inherit(const InitialClientData& data);

  // Opens the process, creates its events and names them in `reply` as handles of that process.
  // Logs a failure, which leaves no handle behind in that process.
  static std::optional<Client> Register(DWORD process_id, const ClientAddresses& addresses,
                                        ServerToClientMessage* reply);

  ScopedKernelHANDLE process;
  ScopedKernelHANDLE crash_request;
  ScopedKernelHANDLE dump_request;
  ScopedKernelHANDLE dump_completed;
  ClientAddresses addresses;
};

}  // namespace faultbay::handler
