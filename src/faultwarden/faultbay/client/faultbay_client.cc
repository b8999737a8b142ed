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
  if (events) internal::SetDumpEvents(*events);
  vectored_handler_ = internal::InstallCrashPaths();

  ScopedKernelHANDLE handler_process;
  const bool started =
      events && internal::StartHandlerProcess(
                    {handler, database, metrics_directory, url, annotations, arguments, attachments,
                     pipe_name_, std::move(pipe), *events, addresses},
                    &handler_process);
  if (started) internal::SetHandlerProcess(handler_process.release());
  internal::SetHandlerStartState(started ? HandlerStartState::kStarted
                                         : HandlerStartState::kFailed);
  // During a second start dumps are requested through the new events, from a handler that now
  // never comes. Once the state says so, no further request waits on them.
  if (!started && events) SetEvent(events->dump_completed);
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

  // The events come first: a crash may use them from the moment the state says so.
  internal::SetHandlerProcess(handler_process.release());
  internal::SetDumpEvents({DecodeHandle(reply.crash_request_event),
                           DecodeHandle(reply.dump_request_event),
                           DecodeHandle(reply.dump_completed_event)});
  internal::SetHandlerStartState(HandlerStartState::kStarted);
  vectored_handler_ = internal::InstallCrashPaths();
  return true;
}

}  // namespace faultbay
