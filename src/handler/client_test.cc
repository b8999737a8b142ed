/*
 * Makes Client::Register fail partway, by letting CreateEventW run out after one or two events,
 * and checks that no event handle stays behind. The work runs in a death test's child process,
 * whose exit code tells what went wrong: 1 if the registration succeeded, 2 if a handle is still
 * open.
 */
#include "handler/client.h"

#include <cstdlib>

#include "faultbay/testing/replace_import.h"
#include "gtest/gtest.h"

extern "C" void* __imp_CreateEventW;

namespace faultbay::handler {
namespace {

TEST(ClientDeathTest, AFailedRegistrationLeavesNoEventInTheClient) {
  const auto register_self = [] {
    // Static, because a lambda that converts to a plain function pointer cannot capture. It is
    // read before the import is replaced, or the replacement would call itself.
    static const auto create = reinterpret_cast<decltype(&CreateEventW)>(__imp_CreateEventW);
    static int events_left;
    test::ReplaceImport(
        __imp_CreateEventW,
        +[](SECURITY_ATTRIBUTES* attributes, BOOL manual, BOOL set, const wchar_t* name) {
          return events_left-- > 0 ? create(attributes, manual, set, name) : nullptr;
        });
    // This process stands in for the client, so the events given to it land here.
    for (const int events : {1, 2}) {
      events_left = events;
      ServerToClientMessage reply;
      if (Client::Register(GetCurrentProcessId(), {}, &reply)) std::_Exit(1);
      for (const uint32_t shared :
           {reply.crash_request_event, reply.dump_request_event, reply.dump_completed_event}) {
        DWORD flags;
        if (shared != 0 && GetHandleInformation(DecodeHandle(shared), &flags)) std::_Exit(2);
      }
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(register_self(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace faultbay::handler
