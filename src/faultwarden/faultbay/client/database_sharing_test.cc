// One database in the hands of several processes, each a database_worker.exe.

#include <gmock/gmock.h>

#include <iterator>

#include "faultbay/client/database_test_fixture.h"
#include "faultbay/util/win/command_line.h"

namespace faultbay {
namespace {

class DatabaseSharing : public DatabaseTestFixture {
 protected:
  // Returns once the worker has opened the database.
  ScopedKernelHANDLE StartWorker(const std::wstring& job) {
    const std::wstring event_name = root_.path().FinalComponent().value();
    const ScopedKernelHANDLE ready(CreateEventW(nullptr, FALSE, FALSE, event_name.c_str()));
    std::wstring command_line = L"database_worker.exe";
    for (const std::wstring& argument : {path_.value(), event_name, job}) {
      AppendCommandLineArgument(argument, &command_line);
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION worker;
    CHECK_WIN32(CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &worker));
    CloseHandle(worker.hThread);
    const HANDLE outcomes[] = {ready.get(), worker.hProcess};
    EXPECT_EQ(WaitForMultipleObjects(std::size(outcomes), outcomes, FALSE, INFINITE),
              WAIT_OBJECT_0);
    return ScopedKernelHANDLE(worker.hProcess);
  }

  static DWORD ExitCode(const ScopedKernelHANDLE& process) {
    DWORD code = STILL_ACTIVE;
    WaitForSingleObject(process.get(), INFINITE);
    GetExitCodeProcess(process.get(), &code);
    return code;
  }

  UUID ClientId() {
    UUID id;
    EXPECT_TRUE(database_->GetSettings()->ReadClientId(&id));
    return id;
  }
};

TEST_F(DatabaseSharing, WritersAtTheSameTimeLoseNoReport) {
  const ScopedKernelHANDLE workers[] = {StartWorker(L"150"), StartWorker(L"150")};
  for (int i = 0; i < 50; ++i) AddReport();
  for (const ScopedKernelHANDLE& worker : workers) EXPECT_EQ(ExitCode(worker), 0u);
  EXPECT_EQ(Pending().size(), 50u);
  EXPECT_EQ(Completed().size(), 300u);
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(DatabaseSharing, AWriterKilledAtAnyMomentLeavesEarlierReportsIntact) {
  constexpr DWORD kKilled = 77;
  const std::vector<UUID> earlier = {AddReport(), AddReport(), AddReport()};
  const UUID client_id = ClientId();
  for (DWORD round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const ScopedKernelHANDLE worker = StartWorker(L"churn");
    // This only spreads the moments of the kills.
    Sleep(round % 10);
    TerminateProcess(worker.get(), kKilled);
    ASSERT_EQ(ExitCode(worker), kKilled);

    ASSERT_EQ(database_->ReleaseAbandonedUploads(), kNoError);
    ASSERT_THAT(Pending(), testing::IsSupersetOf(earlier));
    ASSERT_EQ(ClientId(), client_id);
  }
  for (const UUID& uuid : earlier) EXPECT_EQ(LookUp(uuid).total_size, 9u);
  EXPECT_EQ(log_.Take(), "");
}

}  // namespace
}  // namespace faultbay
