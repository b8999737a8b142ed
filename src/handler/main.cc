// faultbay_handler.exe writes the dumps of the process that starts it and of those that attach to
// it, files them and uploads them. It exits when its last client has gone and its uploads have been
// tried.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "faultbay/client/crash_report_database.h"
#include "handler/client_watcher.h"
#include "handler/options.h"
#include "handler/pipe_server.h"
#include "handler/report_writer.h"
#include "handler/uploader.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

constexpr int kUsageExitCode = 2;

bool HandlesAreOpen(const InitialClientData& client) {
  return std::ranges::all_of(
      std::initializer_list<HANDLE>{client.events.crash_request, client.events.dump_request,
                                    client.events.dump_completed, client.first_pipe_instance,
                                    client.client_process},
      [](HANDLE handle) {
        DWORD flags;
        return GetHandleInformation(handle, &flags) != 0;
      });
}

void Serve(const Options& options, CrashReportDatabase& database) {
  Uploader uploader(database, options.url);
  const ReportWriter writer(database, options.annotations, options.attachments);
  ClientWatcher watcher([&](HANDLE process, const std::optional<ClientException>& exception) {
    if (const std::optional<UUID> report = writer.Write(process, exception)) {
      uploader.Notify(*report);
    }
  });
  watcher.Add(Client::Inherit(options.initial_client));
  const PipeServer server(ScopedFileHANDLE(options.initial_client.first_pipe_instance),
                          [&](Client client) { return watcher.Add(std::move(client)); });
  watcher.WaitUntilNoneIsLeft();
}

int Run(const std::vector<std::wstring>& arguments) {
  logging::SetLogDestination({logging::kLogToStderr});
  const std::optional<Options> options = ParseOptions(arguments);
  if (!options) {
    std::fprintf(stderr, "%s\n", kUsage);
    return kUsageExitCode;
  }
  if (!HandlesAreOpen(options->initial_client)) {
    LOG_ERROR() << "the handles of --initial-client-data were not inherited";
    return EXIT_FAILURE;
  }
  const auto database = CrashReportDatabase::OpenOrCreate(options->database);
  if (database == nullptr) return EXIT_FAILURE;

  // At log-off the system should end the clients first: they may crash on their way out.
  constexpr DWORD kLastToShutDown = 0x100;
  SetProcessShutdownParameters(kLastToShutDown, SHUTDOWN_NORETRY);

  Serve(*options, *database);
  return EXIT_SUCCESS;
}

// An upload that its deadline cut short may still run on a thread of its own, in WinHTTP or
// writing a log line, until its collector lets go. The runtime's exit would destroy what that
// thread uses, or wait in a library's detach for a lock that the thread held when the exit ended
// it. Ending the process at once leaves nothing half done: with the lock of standard error held, no
// line is half written either.
[[noreturn]] void EndProcess(int code) {
  _lock_file(stderr);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), code);
  // Reached only if TerminateProcess failed: then the runtime's exit is the one way left.
  ExitProcess(code);
}

}  // namespace
}  // namespace faultbay::handler

int wmain(int argc, wchar_t** argv) {
  faultbay::handler::EndProcess(faultbay::handler::Run({argv + std::min(argc, 1), argv + argc}));
}
