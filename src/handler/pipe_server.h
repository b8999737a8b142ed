#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <optional>

#include "faultbay/util/win/registration_protocol_win.h"
#include "faultbay/util/win/scoped_handle.h"
#include "handler/client.h"

namespace faultbay::handler {

// Answers pings and registrations for as long as it lives, with a thread for each of the pipe's two
// instances. A connection that sends anything else, or that outstays the time limit, is dropped. An
// instance that cannot listen logs why and tries again, after a pause that grows up to a second.
class PipeServer {
 public:
  // Takes on a new client or returns false. Runs on the server's threads.
  using AddClientFunction = std::function<bool(Client)>;

  PipeServer(ScopedFileHANDLE first_instance, AddClientFunction add_client,
             std::chrono::milliseconds connection_time_limit = std::chrono::seconds(5));
  ~PipeServer();

 private:
  struct Instance {
    ScopedFileHANDLE pipe;
    std::future<void> thread;
  };

  void Start(ScopedFileHANDLE pipe);
  void Listen(HANDLE pipe);
  void ServeConnection(HANDLE pipe);
  std::optional<ServerToClientMessage> Answer(HANDLE pipe, const ClientToServerMessage& request);

  // Null if the message has another size, or the connection ends or `deadline` passes first.
  std::optional<ClientToServerMessage> Receive(
      HANDLE pipe, std::chrono::steady_clock::time_point deadline) const;

  const AddClientFunction add_client_;
  const std::chrono::milliseconds connection_time_limit_;
  std::atomic<bool> stopping_ = false;
  std::list<Instance> instances_;
};

}  // namespace faultbay::handler
