#include "handler/client.h"

#include <algorithm>

#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

constexpr DWORD kClientAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE |
                                PROCESS_TERMINATE | SYNCHRONIZE;

// Creates `event` and returns its handle in `process`, or 0 after a failure.
uint32_t ShareNewEvent(HANDLE process, ScopedKernelHANDLE& event) {
  event.reset(CreateEventW(nullptr, /*bManualReset=*/FALSE, FALSE, nullptr));
  HANDLE shared = nullptr;
  if (!event.is_valid() || !DuplicateHandle(GetCurrentProcess(), event.get(), process, &shared,
                                            SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, 0)) {
    LOG_LAST_ERROR() << "could not give the client an event";
    return 0;
  }
  return EncodeHandle(shared);
}

}  // namespace

Client Client::Inherit(const InitialClientData& data) {
  return {ScopedKernelHANDLE(data.client_process), ScopedKernelHANDLE(data.events.crash_request),
          ScopedKernelHANDLE(data.events.dump_request),
          ScopedKernelHANDLE(data.events.dump_completed), data.addresses};
}

std::optional<Client> Client::Register(DWORD process_id, const ClientAddresses& addresses,
                                       ServerToClientMessage* reply) {
  Client client;
  client.addresses = addresses;
  client.process.reset(OpenProcess(kClientAccess, FALSE, process_id));
  if (!client.process.is_valid()) {
    LOG_LAST_ERROR() << "OpenProcess " << process_id;
    return std::nullopt;
  }
  *reply = {ShareNewEvent(client.process.get(), client.crash_request),
            ShareNewEvent(client.process.get(), client.dump_request),
            ShareNewEvent(client.process.get(), client.dump_completed)};
  const uint32_t shared[] = {reply->crash_request_event, reply->dump_request_event,
                             reply->dump_completed_event};
  if (std::ranges::count(shared, 0u) == 0) return client;
  // The client never hears of these, so they would stay open in it for good.
  for (const uint32_t handle : shared) {
    if (handle != 0 && !DuplicateHandle(client.process.get(), DecodeHandle(handle), nullptr,
                                        nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE)) {
      LOG_LAST_ERROR() << "could not close an event in the client";
    }
  }
  return std::nullopt;
}

}  // namespace faultbay::handler
