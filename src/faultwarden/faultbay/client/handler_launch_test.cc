#include "faultbay/client/handler_launch.h"

#include <regex>
#include <string_view>

#include "faultbay/testing/log_capture.h"
#include "gtest/gtest.h"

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

}  // namespace
}  // namespace faultbay::internal
