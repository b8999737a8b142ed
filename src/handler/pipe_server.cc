#include "handler/pipe_server.h"

#include <algorithm>
#include <string>
#include <utility>

#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFirstPause(10);
constexpr std::chrono::milliseconds kLongestPause(1000);

// The command line does not name the pipe, so the name comes from the instance that we inherited.
ScopedFileHANDLE CreateSecondInstance(HANDLE first_instance) {
  struct {
    DWORD size;
    wchar_t text[MAX_PATH];
  } name;
  if (!GetFileInformationByHandleEx(first_instance, FileNameInfo, &name, sizeof(name))) {
    LOG_LAST_ERROR() << "GetFileInformationByHandleEx";
    return {};
  }
  ScopedFileHANDLE pipe = CreatePipeInstance(
      LR"(\\.\pipe)" + std::wstring(name.text, name.size / sizeof(wchar_t)), PipeInstance::kSecond);
  if (!pipe.is_valid()) LOG_LAST_ERROR() << "CreateNamedPipe";
  return pipe;
}

}  // namespace

PipeServer::PipeServer(ScopedFileHANDLE first_instance, AddClientFunction add_client,
                       std::chrono::milliseconds connection_time_limit)
    : add_client_(std::move(add_client)), connection_time_limit_(connection_time_limit) {
  ScopedFileHANDLE second_instance = CreateSecondInstance(first_instance.get());
  Start(std::move(first_instance));
  if (second_instance.is_valid()) Start(std::move(second_instance));
}

PipeServer::~PipeServer() {
  stopping_ = true;
  for (Instance& instance : instances_) {
    // A cancellation misses a thread that is only about to listen.
    do {
      CancelIoEx(instance.pipe.get(), nullptr);
    } while (instance.thread.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
  }
}

void PipeServer::Start(ScopedFileHANDLE pipe) {
  const HANDLE handle = pipe.get();
  instances_.push_back(
      {std::move(pipe), std::async(std::launch::async, &PipeServer::Listen, this, handle)});
}

void PipeServer::Listen(HANDLE pipe) {
  // Grows while listening keeps failing, so that a broken instance neither floods the log nor
  // spins.
  std::chrono::milliseconds pause = kFirstPause;
  while (!stopping_) {
    const DWORD result = ConnectNamedPipe(pipe, nullptr) ? ERROR_PIPE_CONNECTED : GetLastError();
    if (result == ERROR_PIPE_CONNECTED) {
      ServeConnection(pipe);
      pause = kFirstPause;
    } else if (result != ERROR_NO_DATA && result != ERROR_OPERATION_ABORTED) {
      LOG_LAST_ERROR() << "ConnectNamedPipe";
      DisconnectNamedPipe(pipe);
      Sleep(pause.count());
      pause = std::min(2 * pause, kLongestPause);
      continue;
    }
    DisconnectNamedPipe(pipe);
  }
}

void PipeServer::ServeConnection(HANDLE pipe) {
  const steady_clock::time_point deadline = steady_clock::now() + connection_time_limit_;
  const std::optional<ClientToServerMessage> request = Receive(pipe, deadline);
  if (!request) {
    LOG_WARNING() << "dropping a connection that sent no request of the right size";
    return;
  }

  const std::optional<ServerToClientMessage> reply = Answer(pipe, *request);
  DWORD written = 0;
  if (!reply || !WriteFile(pipe, &*reply, sizeof(*reply), &written, nullptr)) return;

  // The reply fits the pipe's buffer, where disconnecting would discard it. So the client gets time
  // to read it and hang up.
  Receive(pipe, deadline);
}

std::optional<ServerToClientMessage> PipeServer::Answer(HANDLE pipe,
                                                        const ClientToServerMessage& request) {
  ServerToClientMessage reply;
  // A client that attached waits on this process, so that it stops waiting for a dead handler.
  if (request.type == ClientToServerMessage::Type::kPing) {
    reply.crash_request_event = GetCurrentProcessId();
    return reply;
  }
  if (request.type != ClientToServerMessage::Type::kRegister ||
      request.version != ClientToServerMessage::kVersion) {
    LOG_WARNING() << "refusing a request of an unknown type or version";
    return std::nullopt;
  }

  // Otherwise anyone who can reach the pipe could have any process of ours dumped and ended.
  ULONG peer = 0;
  if (!GetNamedPipeClientProcessId(pipe, &peer) || peer != request.client_process_id) {
    LOG_WARNING() << "refusing process " << peer << " a registration in another's name";
    return std::nullopt;
  }

  std::optional<Client> client = Client::Register(peer, request.addresses, &reply);
  if (!client || !add_client_(std::move(*client))) return std::nullopt;
  return reply;
}

std::optional<ClientToServerMessage> PipeServer::Receive(HANDLE pipe,
                                                         steady_clock::time_point deadline) const {
  // The inherited instance is synchronous, so only polling can put a time limit on a read.
  while (true) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
    if (available > 0) break;
    if (stopping_ || steady_clock::now() >= deadline) return std::nullopt;
    Sleep(1);
  }

  ClientToServerMessage message;
  DWORD size = 0;
  if (!::ReadFile(pipe, &message, sizeof(message), &size, nullptr) || size != sizeof(message)) {
    return std::nullopt;
  }
  return message;
}

}  // namespace faultbay::handler
