#include "faultbay/client/handler_launch.h"

#include <cstdint>
#include <string_view>

#include "faultbay/util/win/child_process.h"
#include "faultbay/util/win/command_line.h"
#include "faultbay/util/win/loader_lock.h"
#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/random.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay::internal {
namespace {

constexpr int kPipeNameAttempts = 5;
constexpr int kPipeNameLetters = 16;

// PROCESS_ALL_ACCESS as every version of Windows understands it.
constexpr DWORD kFullProcessAccess = 0x1F0FFF;

std::wstring RandomPipeName() {
  std::string name = base::FormatString(R"(\\.\pipe\faultbay_%lu_)", GetCurrentProcessId());
  for (int i = 0; i < kPipeNameLetters; ++i) {
    name += static_cast<char>(base::RandomIntInRange('A', 'Z'));
  }
  return base::ConvertUtf8ToWide(name);
}

}  // namespace

void CreatePipe(std::wstring* pipe_name, ScopedFileHANDLE* pipe_instance) {
  for (int attempt = 0; attempt < kPipeNameAttempts; ++attempt) {
    *pipe_name = RandomPipeName();
    *pipe_instance = CreatePipeInstance(*pipe_name, PipeInstance::kFirst);
    if (pipe_instance->is_valid()) break;
  }
  CHECK_WIN32(pipe_instance->is_valid()) << "CreateNamedPipe";
}

std::wstring BuildHandlerCommandLine(const BackgroundHandlerStartThreadData& data,
                                     const InitialClientData& client) {
  std::wstring line;
  const auto add = [&](std::wstring_view argument) { AppendCommandLineArgument(argument, &line); };
  const auto add_utf8 = [&](std::string_view argument) { add(base::ConvertUtf8ToWide(argument)); };

  add(data.handler.value());
  for (const std::string& argument : data.arguments) add_utf8(argument);
  if (!data.database.empty()) add(L"--database=" + data.database.value());
  if (!data.metrics_directory.empty()) add(L"--metrics-dir=" + data.metrics_directory.value());
  if (!data.url.empty()) add_utf8("--url=" + data.url);
  for (const auto& [key, value] : data.annotations) add_utf8("--annotation=" + key + "=" + value);
  for (const base::FilePath& path : data.attachments) add(L"--attachment=" + path.value());
  add_utf8("--initial-client-data=" + client.ToString());
  return line;
}

size_t LongestHandlerCommandLine(const BackgroundHandlerStartThreadData& data) {
  constexpr uint64_t kLongest = ~uint64_t{0};
  const InitialClientData longest = {
      .events = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE},
      .first_pipe_instance = INVALID_HANDLE_VALUE,
      .client_process = INVALID_HANDLE_VALUE,
      .addresses = {kLongest, kLongest, kLongest}};
  return BuildHandlerCommandLine(data, longest).size();
}

bool StartHandlerProcess(BackgroundHandlerStartThreadData data,
                         ScopedKernelHANDLE* handler_process) {
  CHECK(!IsThreadInLoaderLock());

  // Windows would refuse a longer line, and Wine would cut it. Counting the longest handles makes
  // the limit depend on what the host gave alone.
  if (const size_t length = LongestHandlerCommandLine(data); length > kLongestCommandLine) {
    LOG_ERROR() << "The handler's command line would take up to " << length
                << " characters, more than the " << kLongestCommandLine
                << " that Windows allows. Give fewer or shorter annotations or attachments.";
    return false;
  }

  const ScopedKernelHANDLE self(
      OpenProcess(kFullProcessAccess, /*bInheritHandle=*/TRUE, GetCurrentProcessId()));
  if (!self.is_valid()) {
    LOG_LAST_ERROR() << "OpenProcess";
    return false;
  }

  const InitialClientData client = {data.events, data.first_pipe_instance.get(), self.get(),
                                    data.addresses};
  *handler_process = StartChildProcess(
      data.handler, BuildHandlerCommandLine(data, client),
      {client.events.crash_request, client.events.dump_request, client.events.dump_completed,
       client.first_pipe_instance, client.client_process});
  if (!handler_process->is_valid()) return false;

  // With the handler's copy the only one left, its death breaks the pipe and fails the ping.
  data.first_pipe_instance.reset();
  return PingCrashHandlerServer(data.pipe_name, nullptr);
}

}  // namespace faultbay::internal
