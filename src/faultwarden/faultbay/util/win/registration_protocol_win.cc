#include "faultbay/util/win/registration_protocol_win.h"

#include <aclapi.h>
#include <sddl.h>
#include <versionhelpers.h>

#include <functional>
#include <span>

#include "faultbay/util/win/loader_lock.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay {
namespace {

constexpr DWORD kPipeInstanceCount = 2;
constexpr DWORD kPipeBufferSize = 512;

constexpr wchar_t kPipeDescriptorText[] =
    L"D:(A;;GA;;;SY)(A;;GWGR;;;S-1-15-2-1)S:(ML;;;;;S-1-16-0)";

// "S:(ML;;;;;S-1-16-0)" in self-relative form: the integrity label and nothing else.
alignas(DWORD) constexpr uint8_t kFallbackDescriptor[48] = {
    0x01, 0x00, 0x10, 0x80,                          // Revision; self-relative, with a system ACL.
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // No owner and no group.
    0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // The system ACL's offset, and no other ACL.
    0x02, 0x00, 0x1c, 0x00, 0x01, 0x00, 0x00, 0x00,  // An ACL of 28 bytes with one entry.
    0x11, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,  // A mandatory label of 20 bytes, mask 0.
    0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,  // S-1-16-0.
};

std::span<const uint8_t> BuildPipeDescriptor() {
  size_t size = 0;
  const void* built = GetSecurityDescriptorWithUser(kPipeDescriptorText, &size);
  if (built == nullptr) return kFallbackDescriptor;
  return {static_cast<const uint8_t*>(built), size};
}

ScopedFileHANDLE OpenPipe(const std::wstring& name) {
  while (true) {
    // The server may learn who the client is, but cannot act in its name.
    ScopedFileHANDLE pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING,
                                      SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.is_valid()) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY) {
      LOG_LAST_ERROR() << "CreateFile";
      return {};
    }
    if (!WaitNamedPipeW(name.c_str(), NMPWAIT_WAIT_FOREVER)) {
      LOG_LAST_ERROR() << "WaitNamedPipe";
      return {};
    }
  }
}

// Sends `message`, reads the reply and runs `answered` before the connection ends.
bool Transact(const std::wstring& pipe_name, const ClientToServerMessage& message,
              ServerToClientMessage* reply, const std::function<void()>& answered) {
  const ScopedFileHANDLE pipe = OpenPipe(pipe_name);
  if (!pipe.is_valid()) return false;

  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) {
    LOG_LAST_ERROR() << "SetNamedPipeHandleState";
    return false;
  }

  ClientToServerMessage request = message;
  DWORD received = 0;
  if (!TransactNamedPipe(pipe.get(), &request, sizeof(request), reply, sizeof(*reply), &received,
                         nullptr)) {
    LOG_LAST_ERROR() << "TransactNamedPipe";
    return false;
  }
  if (received != sizeof(*reply)) {
    LOG_ERROR() << "TransactNamedPipe: expected " << sizeof(*reply) << ", observed " << received;
    return false;
  }
  answered();
  return true;
}

}  // namespace

uint32_t EncodeHandle(HANDLE handle) {
  const uint32_t value = HandleToULong(handle);
  CHECK(DecodeHandle(value) == handle);
  return value;
}

HANDLE DecodeHandle(uint32_t value) { return LongToHandle(static_cast<int32_t>(value)); }

ScopedFileHANDLE CreatePipeInstance(const std::wstring& pipe_name, PipeInstance instance) {
  const bool first = instance == PipeInstance::kFirst;
  const bool secured = first && IsWindowsVistaOrGreater();
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, /*bInheritHandle=*/TRUE};
  if (secured) {
    attributes.lpSecurityDescriptor =
        const_cast<void*>(GetSecurityDescriptorForNamedPipeInstance(nullptr));
  }
  return ScopedFileHANDLE(CreateNamedPipeW(
      pipe_name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, kPipeInstanceCount, kPipeBufferSize,
      kPipeBufferSize, 0, secured ? &attributes : nullptr));
}

bool SendToCrashHandlerServer(const std::wstring& pipe_name, const ClientToServerMessage& message,
                              ServerToClientMessage* reply) {
  return Transact(pipe_name, message, reply, [] {});
}

bool PingCrashHandlerServer(const std::wstring& pipe_name, ScopedKernelHANDLE* server_process) {
  ServerToClientMessage reply;
  return Transact(pipe_name, {.type = ClientToServerMessage::Type::kPing}, &reply, [&] {
    if (server_process == nullptr) return;
    // The handler holds its end until we hang up, so the id is still its own.
    server_process->reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                      reply.crash_request_event));
    if (!server_process->is_valid()) {
      LOG_LAST_ERROR_AS_WARNING() << "OpenProcess " << reply.crash_request_event;
    }
  });
}

const void* GetSecurityDescriptorForNamedPipeInstance(size_t* size) {
  // Looking up the user loads libraries and calls other processes.
  CHECK(!IsThreadInLoaderLock());
  static const std::span<const uint8_t> descriptor = BuildPipeDescriptor();
  if (size != nullptr) *size = descriptor.size();
  return descriptor.data();
}

void* GetSecurityDescriptorWithUser(const wchar_t* text, size_t* size) {
  PSECURITY_DESCRIPTOR converted = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &converted,
                                                            nullptr)) {
    LOG_LAST_ERROR() << "ConvertStringSecurityDescriptorToSecurityDescriptor";
    return nullptr;
  }
  const ScopedLocalAlloc converted_owner(converted);

  wchar_t user[] = L"CURRENT_USER";
  EXPLICIT_ACCESS_W grant;
  BuildExplicitAccessWithNameW(&grant, user, GENERIC_ALL, GRANT_ACCESS, NO_INHERITANCE);

  PSECURITY_DESCRIPTOR merged = nullptr;
  ULONG merged_size = 0;
  const DWORD error = BuildSecurityDescriptorW(nullptr, nullptr, 1, &grant, 0, nullptr, converted,
                                               &merged_size, &merged);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    LOG_LAST_ERROR() << "BuildSecurityDescriptor";
    return nullptr;
  }
  if (size != nullptr) *size = merged_size;
  return merged;
}

}  // namespace faultbay
