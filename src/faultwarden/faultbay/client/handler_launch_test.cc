#include "faultbay/client/handler_launch.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string_view>
#include <thread>

#include "faultbay/client/crash_paths.h"
#include "faultbay/testing/log_capture.h"
#include "gtest/gtest.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::internal {
namespace {

TEST(HandlerLaunch, BuildsTheCommandLineInTheAgreedOrder) {
  const InitialClientData client = {
      .events = {DecodeHandle(0x4), DecodeHandle(0x8), DecodeHandle(0xac)},
      .first_pipe_instance = DecodeHandle(0x100),
      .client_process = DecodeHandle(0xfffffff0),
      .addresses = {0x7ffe12345678, 0x10, 0}};
  const std::wstring client_argument =
      L" --initial-client-data=0x4,0x8,0xac,0x100,0xfffffff0,0x7ffe12345678,0x10,0x0";

  BackgroundHandlerStartThreadData data;
  data.handler = base::FilePath(LR"(C:\My App\h.exe)");
  EXPECT_EQ(BuildHandlerCommandLine(data, client), LR"("C:\My App\h.exe")" + client_argument);

  data.database = base::FilePath(L"db");
  data.metrics_directory = base::FilePath(L"m");
  data.url = "https://h/cr/report";
  data.annotations = {{"z", "\xc3\xa9 b"}, {"a", ""}};
  data.arguments = {"--no-rate-limit"};
  data.attachments = {base::FilePath(L"2"), base::FilePath(L"1")};
  EXPECT_EQ(BuildHandlerCommandLine(data, client),
            LR"("C:\My App\h.exe" --no-rate-limit --database=db --metrics-dir=m)"
            L" --url=https://h/cr/report --annotation=a= \"--annotation=z=\u00e9 b\""
            L" --attachment=2 --attachment=1" +
                client_argument);
}

TEST(HandlerLaunch, RefusesALineThatLongerHandlesCouldPushOverTheLimit) {
  const std::wstring_view longest_client_argument =
      L" --initial-client-data=0xffffffff,0xffffffff,0xffffffff,0xffffffff,0xffffffff,"
      L"0xffffffffffffffff,0xffffffffffffffff,0xffffffffffffffff";
  const size_t fixed =
      std::wstring_view(L"missing.exe \"--annotation=k=\"").size() + longest_client_argument.size();
  // A value of spaces, so that it is quoted.
  const auto data_of_length = [&](size_t length) {
    BackgroundHandlerStartThreadData data;
    data.handler = base::FilePath(L"missing.exe");
    data.annotations = {{"k", std::string(length - fixed, ' ')}};
    return data;
  };
  EXPECT_EQ(LongestHandlerCommandLine(data_of_length(kLongestCommandLine)), kLongestCommandLine);

  // The program is missing, so a line that fits fails later.
  constexpr char kRefusal[] =
      "] The handler's command line would take up to 32767 characters, more than the 32766 that "
      "Windows allows. Give fewer or shorter annotations or attachments.\n";
  for (const size_t length : {kLongestCommandLine, kLongestCommandLine + 1}) {
    test::LogCapture log;
    ScopedKernelHANDLE process;
    EXPECT_FALSE(StartHandlerProcess(data_of_length(length), &process));
    const std::string text = log.Take();
    if (length == kLongestCommandLine) {
      EXPECT_EQ(text.find(kRefusal), text.npos) << text;
    } else {
      EXPECT_TRUE(text.ends_with(kRefusal) && text.find('\n') == text.size() - 1) << text;
    }
  }
}

TEST(HandlerLaunch, NamesEachPipeAfresh) {
  const std::wregex form(LR"(\\\\\.\\pipe\\faultbay_)" + std::to_wstring(GetCurrentProcessId()) +
                         L"_[A-Z]{16}");
  ScopedFileHANDLE pipes[2];
  for (ScopedFileHANDLE& pipe : pipes) {
    std::wstring name;
    CreatePipe(&name, &pipe);
    EXPECT_TRUE(std::regex_match(name, form)) << name;
  }
}

// A copy of the handler beside this program, held open so that no process can be made of it. Other
// tests run the handler itself, whose file its processes hold open.
struct HeldHandler {
  explicit HeldHandler(const base::FilePath& directory) : path(directory.Join(L"handler.exe")) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const base::FilePath handler =
        base::FilePath(self).ContainingDirectory().Join(L"faultbay_handler.exe");
    CHECK_WIN32(CopyFileW(handler.c_str(), path.c_str(), /*bFailIfExists=*/TRUE)) << handler;
    file.reset(CreateFileW(path.c_str(), GENERIC_READ, /*dwShareMode=*/0, nullptr, OPEN_EXISTING, 0,
                           nullptr));
  }

  base::FilePath path;
  ScopedFileHANDLE file;
};

// Standard error, and so the log, goes into a pipe that buffers nothing, so that a line is not
// written until it has been read whole. `on_first_line` runs once something is written.
class StderrPipe {
 public:
  explicit StderrPipe(std::function<void()> on_first_line) {
    const std::wstring name = LR"(\\.\pipe\stderr_of_)" + std::to_wstring(GetCurrentProcessId());
    reader_.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   /*nOutBufferSize=*/0, /*nInBufferSize=*/0, 0, nullptr));
    const HANDLE writer =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK_WIN32(reader_.is_valid() && writer != INVALID_HANDLE_VALUE) << "pipe";
    fflush(stderr);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY);
    CHECK(_dup2(descriptor, _fileno(stderr)) == 0);
    _close(descriptor);
    // A child would hold it open.
    SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))),
                         HANDLE_FLAG_INHERIT, 0);
    reading_ = std::thread([this, on_first_line = std::move(on_first_line)] {
      char buffer[4096];
      DWORD size;
      if (!ReadFile(reader_.get(), buffer, 1, &size, nullptr)) return;
      on_first_line();
      do {
        text_.append(buffer, size);
      } while (ReadFile(reader_.get(), buffer, sizeof(buffer), &size, nullptr));
    });
  }

  // Everything that was written.
  std::string Close() {
    _dup2(original_descriptor_, _fileno(stderr));
    _close(original_descriptor_);
    reading_.join();
    return text_;
  }

 private:
  int original_descriptor_ = _dup(_fileno(stderr));
  ScopedFileHANDLE reader_;
  std::string text_;
  std::thread reading_;
};

TEST(HandlerLaunch, TriesAgainWhenTheHandlersProcessCannotBeCreated) {
  test::ScopedTempDir root;
  HeldHandler held(root.path());
  ASSERT_TRUE(held.file.is_valid());
  // Each launch logs its failure before it tries again.
  StderrPipe log([&] { held.file.reset(); });

  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, /*bInheritHandle=*/TRUE};
  ScopedKernelHANDLE events[3];
  for (ScopedKernelHANDLE& event : events)
    event.reset(CreateEventW(&inheritable, FALSE, FALSE, {}));
  BackgroundHandlerStartThreadData data;
  data.handler = held.path;
  data.database = root.path().Join(L"database");
  data.events = {events[0].get(), events[1].get(), events[2].get()};
  data.addresses = PrepareForHandler();
  CreatePipe(&data.pipe_name, &data.first_pipe_instance);
  ScopedKernelHANDLE handler;
  const bool started = StartHandlerProcess(std::move(data), &handler);
  const std::string text = log.Close();

  EXPECT_TRUE(started) << text;
  // ERROR_SHARING_VIOLATION, once.
  const std::regex failure(R"(\] CreateProcess: .* \(32\)\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), failure),
                          std::sregex_iterator()),
            1)
      << text;
  TerminateProcess(handler.get(), 0);
  WaitForSingleObject(handler.get(), INFINITE);
}

}  // namespace
}  // namespace faultbay::internal
