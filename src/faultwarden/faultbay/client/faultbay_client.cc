#include "faultbay/client/faultbay_client.h"

#include <optional>
#include <utility>

#include "faultbay/client/crash_paths.h"
#include "faultbay/client/handler_launch.h"
#include "faultbay/util/win/registration_protocol_win.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

using internal::HandlerStartState;

std::optional<DumpEvents> CreateInheritableEvents() {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, /*bInheritHandle=*/TRUE};
  ScopedKernelHANDLE events[3];
  for (ScopedKernelHANDLE& event : events) {
    event.reset(CreateEventW(&inheritable, /*bManualReset=*/FALSE, FALSE, nullptr));
    if (!event.is_valid()) {
      LOG_LAST_ERROR() << "CreateEvent";
      return std::nullopt;
    }
  }
  return DumpEvents{events[0].release(), events[1].release(), events[2].release()};
}

}  // namespace

bool FaultbayClient::StartHandler(const base::FilePath& handler, const base::FilePath& database,
                                  const base::FilePath& metrics_directory, const std::string& url,
                                  const std::map<std::string, std::string>& annotations,
                                  const std::vector<std::string>& arguments, bool /*restart*/,
                                  bool /*asynchronous*/,
                                  const std::vector<base::FilePath>& attachments) {
  ScopedFileHANDLE pipe;
  internal::CreatePipe(&pipe_name_, &pipe);
  const ClientAddresses addresses = internal::PrepareForHandler();
  const std::optional<DumpEvents> events = CreateInheritableEvents();
  // A handler that serves the process goes on serving it, crashes during the start included, until
  // the new one has answered. Without one, a crash waits for the outcome or ends at once, so it may
  // as well learn the new events now.
  const bool replacing = internal::HasHandler();
  if (!replacing) {
    if (events) internal::SetConnection(*events, nullptr);
    vectored_handler_ = internal::InstallCrashPaths();
  }

  ScopedKernelHANDLE handler_process;
  const bool started =
      events && internal::StartHandlerProcess(
                    {handler, database, metrics_directory, url, annotations, arguments, attachments,
                     pipe_name_, std::move(pipe), *events, addresses},
                    &handler_process);
  if (started) {
    internal::SetConnection(*events, handler_process.release());
    internal::SetHandlerStartState(HandlerStartState::kStarted);
    if (replacing) vectored_handler_ = internal::InstallCrashPaths();
  } else if (!replacing) {
    internal::SetHandlerStartState(HandlerStartState::kFailed);
  } else if (events) {
    // No other thread has seen them.
    for (const HANDLE event :
         {events->crash_request, events->dump_request, events->dump_completed}) {
      CloseHandle(event);
    }
  }
  return started;
}

bool FaultbayClient::ConnectToHandlerPipe(const std::wstring& pipe_name) {
  pipe_name_ = pipe_name;
  const ClientToServerMessage request = {.type = ClientToServerMessage::Type::kRegister,
                                         .version = ClientToServerMessage::kVersion,
                                         .client_process_id = GetCurrentProcessId(),
                                         .addresses = internal::PrepareForHandler()};
  // Learnt first, from a handler that is still there if the registration succeeds.
  ScopedKernelHANDLE handler_process;
  if (!PingCrashHandlerServer(pipe_name, &handler_process)) return false;
  ServerToClientMessage reply;
  if (!SendToCrashHandlerServer(pipe_name, request, &reply)) return false;

  // The connection comes first: a crash may use it from the moment the state says so.
  internal::SetConnection(
      {DecodeHandle(reply.crash_request_event), DecodeHandle(reply.dump_request_event),
       DecodeHandle(reply.dump_completed_event)},
      handler_process.release());
  internal::SetHandlerStartState(HandlerStartState::kStarted);
  vectored_handler_ = internal::InstallCrashPaths();
  return true;
}

}  // namespace faultbay
