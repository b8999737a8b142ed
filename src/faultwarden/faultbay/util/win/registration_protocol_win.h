#pragma once

// The named pipe between clients and their handler. A connection carries one request and its reply.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "faultbay/util/win/scoped_handle.h"

namespace faultbay {

// The auto-reset events through which a client and its handler talk. Not owned.
struct DumpEvents {
  HANDLE crash_request = nullptr;
  HANDLE dump_request = nullptr;  // For a dump without a crash.
  HANDLE dump_completed = nullptr;
};

#pragma pack(push, 1)

// Where the handler finds things in the client's memory.
struct ClientAddresses {
  uint64_t crash_information = 0;      // An ExceptionInformationBlock.
  uint64_t non_crash_information = 0;  // Another, for dumps without a crash.
  uint64_t debug_critical_section = 0;
};

// In a ping everything but the type is zero.
struct ClientToServerMessage {
  enum class Type : uint32_t { kRegister = 0, kPing = 2 };
  static constexpr uint32_t kVersion = 1;

  Type type = Type::kRegister;
  uint32_t version = 0;
  uint32_t client_process_id = 0;
  ClientAddresses addresses = {};
};

// The DumpEvents as handles of the client. The reply to a ping holds the handler's process id in
// the place of the first, and zeros.
struct ServerToClientMessage {
  uint32_t crash_request_event = 0;
  uint32_t dump_request_event = 0;
  uint32_t dump_completed_event = 0;
};

#pragma pack(pop)

static_assert(sizeof(ClientToServerMessage) == 36);
static_assert(offsetof(ClientToServerMessage, version) == 4);
static_assert(offsetof(ClientToServerMessage, client_process_id) == 8);
static_assert(offsetof(ClientToServerMessage, addresses.crash_information) == 12);
static_assert(offsetof(ClientToServerMessage, addresses.non_crash_information) == 20);
static_assert(offsetof(ClientToServerMessage, addresses.debug_critical_section) == 28);

static_assert(sizeof(ServerToClientMessage) == 12);
static_assert(offsetof(ServerToClientMessage, dump_request_event) == 4);
static_assert(offsetof(ServerToClientMessage, dump_completed_event) == 8);

// Handles travel between processes as 32 bits. One that does not fit stops the process.
uint32_t EncodeHandle(HANDLE handle);
HANDLE DecodeHandle(uint32_t value);

// The first of a pipe's two instances is inheritable, decides who may connect, and cannot be
// created under a name that is taken.
enum class PipeInstance { kFirst, kSecond };

// On failure the handle is invalid and the thread's last error says why.
ScopedFileHANDLE CreatePipeInstance(const std::wstring& pipe_name, PipeInstance instance);

// Sends `message` and reads the reply, waiting without limit while the pipe is busy. Logs a
// failure. Thread-safe.
bool SendToCrashHandlerServer(const std::wstring& pipe_name, const ClientToServerMessage& message,
                              ServerToClientMessage* reply);

// Pings the handler that serves `pipe_name` and returns whether it answered. Unless
// `server_process` is null, it receives the handler's process, opened for waiting on it; a process
// that cannot be opened is logged as a warning and leaves it invalid. Thread-safe.
bool PingCrashHandlerServer(const std::wstring& pipe_name, ScopedKernelHANDLE* server_process);

// The descriptor of a first instance, which admits the system, the current user and app containers
// at any integrity level. It is never freed. `size` may be null. Thread-safe; calling it with the
// loader lock held is fatal.
const void* GetSecurityDescriptorForNamedPipeInstance(size_t* size);

// The self-relative descriptor for the SDDL `text` plus full access for the current user, to be
// freed with LocalFree. Logs and returns null on failure. `size` may be null.
void* GetSecurityDescriptorWithUser(const wchar_t* text, size_t* size);

}  // namespace faultbay
