/*
 * Runs a ClientWatcher on a client made only of events, with dump functions that throw, and checks
 * that each request is still answered.
 */
#include "handler/client_watcher.h"

#include <new>

#include "gtest/gtest.h"

namespace faultbay::handler {
namespace {

ScopedKernelHANDLE NewEvent() {
  return ScopedKernelHANDLE(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

TEST(ClientWatcher, AnswersEveryRequestAlthoughDumpingThrows) {
  // One exception derives from std::exception and one does not, so both handlers in
  // ClientWatcher::Dump are run.
  const ClientWatcher::DumpFunction throwing_dumps[] = {
      [](HANDLE, const auto&) { throw std::bad_alloc(); },
      [](HANDLE, const auto&) { throw 1; },
  };
  for (const ClientWatcher::DumpFunction& dump : throwing_dumps) {
    // An event stands in for the process, which is signalled when it exits.
    Client client = {NewEvent(), NewEvent(), NewEvent(), NewEvent(), {}};
    // The raw handles are taken before the client is moved away. They stay open until the watch
    // ends.
    const HANDLE exited = client.process.get();
    const HANDLE request = client.dump_request.get();
    const HANDLE completed = client.dump_completed.get();
    ClientWatcher watcher(dump);
    ASSERT_TRUE(watcher.Add(std::move(client)));

    // The second round shows that the watch outlives a failed dump.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(SignalObjectAndWait(request, completed, 60'000, FALSE), WAIT_OBJECT_0);
    }
    SetEvent(exited);
    watcher.WaitUntilNoneIsLeft();
  }
}

}  // namespace
}  // namespace faultbay::handler
