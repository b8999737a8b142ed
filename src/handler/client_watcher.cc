#include "handler/client_watcher.h"

#include <chrono>
#include <exception>
#include <iterator>

#include "faultbay/util/win/exception_information.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {

bool ClientWatcher::Add(Client client) {
  const std::lock_guard lock(mutex_);
  if (closed_) return false;
  watches_.remove_if([](const std::future<void>& watch) {
    return watch.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  // The client is a parameter, so that its handles close when it exits, not when the watch is
  // dropped.
  const auto watch = [this](Client watched) { Watch(watched); };
  watches_.push_back(std::async(std::launch::async, watch, std::move(client)));
  return true;
}

void ClientWatcher::WaitUntilNoneIsLeft() {
  std::unique_lock lock(mutex_);
  while (!watches_.empty()) {
    std::future<void> watch = std::move(watches_.front());
    watches_.pop_front();
    lock.unlock();
    watch.wait();
    lock.lock();
  }
  closed_ = true;
}

void ClientWatcher::Watch(const Client& client) const {
  // Of several that are signalled the first wins: a process that is gone cannot be dumped, and a
  // crash must not wait behind requested dumps.
  enum : DWORD { kExited = WAIT_OBJECT_0, kCrashed, kDumpRequested };
  const HANDLE signals[] = {client.process.get(), client.crash_request.get(),
                            client.dump_request.get()};
  while (true) {
    switch (WaitForMultipleObjects(std::size(signals), signals, FALSE, INFINITE)) {
      case kExited:
        return;
      case kCrashed:
        if (TerminateProcess(client.process.get(),
                             Dump(client, client.addresses.crash_information))) {
          return;
        }
        LOG_LAST_ERROR() << "TerminateProcess";
        break;
      case kDumpRequested:
        Dump(client, client.addresses.non_crash_information);
        if (!SetEvent(client.dump_completed.get())) LOG_LAST_ERROR() << "SetEvent";
        break;
      default:
        LOG_LAST_ERROR() << "WaitForMultipleObjects";
        return;
    }
  }
}

DWORD ClientWatcher::Dump(const Client& client, uint64_t information_address) const {
  const std::optional<ClientException> exception =
      ReadClientException(ProcessMemory(client.process.get()), information_address);
  if (!exception) LOG_WARNING() << "the client's exception is unreadable";
  // Memory is often short when a process crashes, and the client must be answered all the same.
  try {
    dump_(client.process.get(), exception);
  } catch (const std::exception& error) {
    LOG_ERROR() << "could not write a dump: " << error.what();
  } catch (...) {
    LOG_ERROR() << "could not write a dump";
  }
  return exception ? exception->record.ExceptionCode : kCrashNotReportedExitCode;
}

}  // namespace faultbay::handler
