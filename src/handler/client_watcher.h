#pragma once

#include <windows.h>

#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "handler/client.h"
#include "handler/client_records.h"

namespace faultbay::handler {

// Answers the dump requests of clients, each on a thread of its own, until they exit. A crashed
// client is ended with its exception code. Thread-safe.
class ClientWatcher {
 public:
  // Runs while the client waits, perhaps for several clients at once. The exception is missing if
  // it could not be read.
  using DumpFunction =
      std::function<void(HANDLE process, const std::optional<ClientException>& exception)>;

  explicit ClientWatcher(DumpFunction dump) : dump_(std::move(dump)) {}

  // False once WaitUntilNoneIsLeft has seen the last client go.
  bool Add(Client client);

  void WaitUntilNoneIsLeft();

 private:
  void Watch(const Client& client) const;

  // Returns the exception code.
  DWORD Dump(const Client& client, uint64_t information_address) const;

  const DumpFunction dump_;

  std::mutex mutex_;
  bool closed_ = false;                   // Guarded by mutex_.
  std::list<std::future<void>> watches_;  // Guarded by mutex_.
};

}  // namespace faultbay::handler
