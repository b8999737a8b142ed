#include "handler/pipe_server.h"

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "faultbay/client/handler_launch.h"
#include "faultbay/testing/mutator.h"
#include "faultbay/testing/replace_import.h"
#include "gtest/gtest.h"
#include "mini_vitreon/base/logging.h"

extern "C" void* __imp_ConnectNamedPipe;

namespace faultbay::handler {
namespace {

using namespace std::chrono_literals;

const ClientToServerMessage kPing = {.type = ClientToServerMessage::Type::kPing};

ClientToServerMessage Registration() {
  return {.version = 1, .client_process_id = GetCurrentProcessId(), .addresses = {16, 32, 48}};
}

std::string BytesOf(const ClientToServerMessage& message) {
  return {reinterpret_cast<const char*>(&message), sizeof(message)};
}

class PipeServerTest : public ::testing::Test {
 protected:
  void Serve(std::chrono::milliseconds time_limit = 1h) {
    ScopedFileHANDLE pipe;
    internal::CreatePipe(&name_, &pipe);
    const auto add_client = [this](Client client) {
      const std::lock_guard lock(mutex_);
      if (accepting_) clients_.push_back(std::move(client));
      return accepting_;
    };
    server_.emplace(std::move(pipe), add_client, time_limit);
  }

  ScopedFileHANDLE Connect() {
    while (true) {
      ScopedFileHANDLE pipe(CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
      if (pipe.is_valid() || !WaitNamedPipeW(name_.c_str(), NMPWAIT_WAIT_FOREVER)) return pipe;
    }
  }

  static bool Write(const ScopedFileHANDLE& pipe, const std::string& message) {
    DWORD size;
    return WriteFile(pipe.get(), message.data(), message.size(), &size, nullptr);
  }

  // False when the server hangs up without a reply.
  static bool ReadReply(const ScopedFileHANDLE& pipe) {
    char reply[64];
    DWORD size = 0;
    return ::ReadFile(pipe.get(), reply, sizeof(reply), &size, nullptr) && size == 12;
  }

  bool Send(const ClientToServerMessage& message) {
    return SendToCrashHandlerServer(name_, message, &reply_);
  }

  std::vector<Client> TakeClients() {
    const std::lock_guard lock(mutex_);
    return std::exchange(clients_, {});
  }

  std::wstring name_;
  ServerToClientMessage reply_;
  std::mutex mutex_;
  bool accepting_ = true;
  std::vector<Client> clients_;
  std::optional<PipeServer> server_;
};

TEST_F(PipeServerTest, GivesARegisteredClientThreeAutoResetEvents) {
  Serve();
  ASSERT_TRUE(Send(Registration()));
  const std::vector<Client> clients = TakeClients();
  ASSERT_EQ(clients.size(), 1u);
  const Client& client = clients[0];
  EXPECT_EQ(GetProcessId(client.process.get()), GetCurrentProcessId());
  EXPECT_EQ(client.addresses.non_crash_information, 32u);

  const HANDLE served[] = {client.crash_request.get(), client.dump_request.get(),
                           client.dump_completed.get()};
  DWORD index = 0;
  for (const uint32_t event :
       {reply_.crash_request_event, reply_.dump_request_event, reply_.dump_completed_event}) {
    ASSERT_TRUE(SetEvent(DecodeHandle(event)));
    EXPECT_EQ(WaitForMultipleObjects(3, served, FALSE, 0), WAIT_OBJECT_0 + index++);
  }
}

TEST_F(PipeServerTest, NamesItsProcessInTheAnswerToAPing) {
  Serve();
  ScopedKernelHANDLE process;
  ASSERT_TRUE(PingCrashHandlerServer(name_, &process));
  EXPECT_EQ(GetProcessId(process.get()), GetCurrentProcessId());
  EXPECT_TRUE(PingCrashHandlerServer(name_, nullptr));
  EXPECT_TRUE(TakeClients().empty());
}

TEST_F(PipeServerTest, RefusesARegistrationInTheNameOfAnotherProcess) {
  wchar_t command[] = L"cmd.exe";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION other;
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                             nullptr, &startup, &other));
  const ScopedKernelHANDLE process(other.hProcess);
  const ScopedKernelHANDLE thread(other.hThread);

  Serve();
  ClientToServerMessage request = Registration();
  request.client_process_id = other.dwProcessId;
  EXPECT_FALSE(Send(request));
  EXPECT_TRUE(TakeClients().empty());
  TerminateProcess(process.get(), 0);
}

TEST_F(PipeServerTest, DoesNotConfirmAClientThatNobodyWillWatch) {
  accepting_ = false;
  Serve();
  EXPECT_FALSE(Send(Registration()));
}

TEST_F(PipeServerTest, OneStalledConnectionHoldsUpNeitherOthersNorTheEnd) {
  Serve();
  const ScopedFileHANDLE stalled = Connect();
  EXPECT_TRUE(Send(kPing));
  server_.reset();
  EXPECT_FALSE(ReadReply(stalled));
}

TEST_F(PipeServerTest, StalledConnectionsAreDroppedAtTheTimeLimit) {
  Serve(20ms);
  const ScopedFileHANDLE silent = Connect();
  const ScopedFileHANDLE deaf = Connect();
  Write(silent, "");
  Write(deaf, BytesOf(kPing));

  // Holding on to every connection shows that both instances come free again.
  std::vector<ScopedFileHANDLE> later;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(later.emplace_back(Connect()).is_valid());
  EXPECT_FALSE(ReadReply(silent));
  EXPECT_FALSE(Write(deaf, "more"));
}

TEST_F(PipeServerTest, ListensOnAfterAnUnexpectedError) {
  const auto serve = [this] {
    logging::SetLogDestination({logging::kLogToStderr});
    static const auto connect =
        reinterpret_cast<decltype(&ConnectNamedPipe)>(__imp_ConnectNamedPipe);
    static const HANDLE both_listen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The first two calls fail. A client that came before the instance's failure was handled would
    // be hung up on, so the ping waits for the fourth call: a real listen blocks until a client
    // comes, so by then both instances are past their failures.
    test::ReplaceImport(
        __imp_ConnectNamedPipe, +[](HANDLE pipe, OVERLAPPED* overlapped) -> BOOL {
          static std::atomic<int> calls = 0;
          const int call = calls++;
          if (call < 2) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
          }
          if (call == 3) SetEvent(both_listen);
          return connect(pipe, overlapped);
        });
    Serve();
    if (WaitForSingleObject(both_listen, 10'000) != WAIT_OBJECT_0) std::_Exit(3);
    auto pinged = std::async(std::launch::async, [this] { return Send(kPing); });
    if (pinged.wait_for(10s) != std::future_status::ready) std::_Exit(2);
    std::_Exit(pinged.get() ? 0 : 1);
  };
  EXPECT_EXIT(serve(), ::testing::ExitedWithCode(0), "\\] ConnectNamedPipe: ");
}

TEST_F(PipeServerTest, AnswersExactlyTheSoundAmongMutatedMessages) {
  Serve();
  const std::string registration = BytesOf(Registration());
  const std::string ping = BytesOf(kPing);
  test::Mutator mutator(20240131);
  int registered = 0;
  int refused = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string message = mutator.Mutate(round % 4 == 0 ? ping : registration);
    if (round % 50 == 0) message.resize(2000);  // More than the pipe's buffer holds.
    if (message.empty()) continue;              // That counts as a stall.
    SCOPED_TRACE(::testing::PrintToString(message));

    if (round % 10 == 0) Connect();  // Hangs up without a word.

    const bool registers = message.size() == 36 && message.starts_with(registration.substr(0, 12));
    const bool pings = message.size() == 36 && message.starts_with(ping.substr(0, 4));
    const ScopedFileHANDLE pipe = Connect();
    ASSERT_EQ(Write(pipe, message) && ReadReply(pipe), registers || pings);
    ASSERT_EQ(TakeClients().size(), registers ? 1u : 0u);
    registered += registers;
    refused += !registers && !pings;
  }
  EXPECT_GT(registered, 50);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace faultbay::handler
