#include "faultbay/util/win/registration_protocol_win.h"

#include <sddl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "faultbay/testing/log_capture.h"
#include "faultbay/testing/replace_import.h"
#include "faultbay/util/misc/uuid.h"
#include "faultbay/util/win/system_function.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

extern "C" void* __imp_ConvertStringSecurityDescriptorToSecurityDescriptorW;

namespace faultbay {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

class RegistrationPipe : public ::testing::Test {
 protected:
  RegistrationPipe() {
    UUID id;
    id.InitializeWithNew();
    name_ = LR"(\\.\pipe\)" + id.ToWString();
    server_ = CreatePipeInstance(name_, PipeInstance::kFirst);
  }

  std::future<bool> Send(const ClientToServerMessage& message) {
    return std::async(std::launch::async,
                      [=, this] { return SendToCrashHandlerServer(name_, message, &reply_); });
  }

  // Returns the request.
  std::string AnswerWith(const std::string& reply) {
    ConnectNamedPipe(server_.get(), nullptr);
    char request[64];
    DWORD size = 0;
    DWORD written = 0;
    ::ReadFile(server_.get(), request, sizeof(request), &size, nullptr);
    WriteFile(server_.get(), reply.data(), reply.size(), &written, nullptr);
    return {request, size};
  }

  std::wstring name_;
  ScopedFileHANDLE server_;
  ServerToClientMessage reply_;
};

TEST_F(RegistrationPipe, WaitsOutABusyPipeAndExchangesTheAgreedBytes) {
  ScopedFileHANDLE other_client(
      CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other_client.is_valid());
  std::future<bool> sent =
      Send({.version = 1, .client_process_id = 0x0302, .addresses = {4, 5, 6ull << 56}});
  ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  other_client.reset();
  DisconnectNamedPipe(server_.get());

  EXPECT_EQ(AnswerWith("\4\0\0\0\x08\1\0\0\xfc\xff\xff\xff"s),
            "\0\0\0\0\1\0\0\0\2\3\0\0"
            "\4\0\0\0\0\0\0\0\5\0\0\0\0\0\0\0\0\0\0\0\0\0\0\6"s);
  ASSERT_TRUE(sent.get());
  EXPECT_EQ(reply_.crash_request_event, 4u);
  EXPECT_EQ(reply_.dump_request_event, 0x108u);
  EXPECT_EQ(reinterpret_cast<int64_t>(DecodeHandle(reply_.dump_completed_event)), -4);
}

TEST_F(RegistrationPipe, FailsOnAReplyOfTheWrongSize) {
  const std::pair<size_t, const char*> kCases[] = {
      {11, "TransactNamedPipe: expected 12, observed 11"}, {13, "TransactNamedPipe: "}};
  for (const auto& [size, line] : kCases) {
    test::LogCapture log;
    server_.reset();
    server_ = CreatePipeInstance(name_, PipeInstance::kFirst);
    std::future<bool> sent = Send({.type = ClientToServerMessage::Type::kPing});
    AnswerWith(std::string(size, 'x'));
    EXPECT_FALSE(sent.get());
    EXPECT_THAT(log.Take(), HasSubstr(line));
  }
}

TEST_F(RegistrationPipe, HasTwoInstancesAtMost) {
  const ScopedFileHANDLE second = CreatePipeInstance(name_, PipeInstance::kSecond);
  EXPECT_TRUE(second.is_valid());
  EXPECT_FALSE(CreatePipeInstance(name_, PipeInstance::kSecond).is_valid());
}

TEST(PipeDescriptor, AdmitsTheUserBesideTheSystemAndAppContainers) {
  size_t size = 0;
  void* descriptor = const_cast<void*>(GetSecurityDescriptorForNamedPipeInstance(&size));
  EXPECT_GE(size, GetSecurityDescriptorLength(descriptor));
  char* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  const ScopedLocalAlloc owner(text);
  EXPECT_THAT(text, HasSubstr("(A;;GA;;;S-1-5-21-"));
  EXPECT_THAT(text, HasSubstr("(A;;GA;;;SY)"));
  EXPECT_THAT(text, ::testing::AnyOf(HasSubstr(";;;AC)"), HasSubstr(";;;S-1-15-2-1)")));

  EXPECT_EQ(GetSecurityDescriptorWithUser(L"no descriptor", nullptr), nullptr);
}

TEST(PipeDescriptorDeathTest, FallsBackToTheIntegrityLabelAlone) {
  const auto compare_fallback = [] {
    void* label = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorA("S:(ML;;;;;S-1-16-0)", SDDL_REVISION_1,
                                                         &label, nullptr);
    test::ReplaceImport(
        __imp_ConvertStringSecurityDescriptorToSecurityDescriptorW,
        +[]() -> BOOL { return FALSE; });
    size_t size = 0;
    const void* fallback = GetSecurityDescriptorForNamedPipeInstance(&size);
    std::_Exit(size != 48 || std::memcmp(fallback, label, size) != 0);
  };
  EXPECT_EXIT(compare_fallback(), ::testing::ExitedWithCode(0), "");
}

TEST(PipeDescriptorDeathTest, MustNotBeBuiltUnderTheLoaderLock) {
  const auto build_under_lock = [] {
    logging::SetLogDestination({logging::kLogToStderr});
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { std::_Exit(1); });
    ULONG_PTR cookie;
    GetSystemFunction<LONG WINAPI(ULONG, ULONG*, ULONG_PTR*)>(L"ntdll.dll", "LdrLockLoaderLock")(
        0, nullptr, &cookie);
    GetSecurityDescriptorForNamedPipeInstance(nullptr);
  };
  EXPECT_DEATH(build_under_lock(), HasSubstr("Check failed: !IsThreadInLoaderLock(). "));
}

}  // namespace
}  // namespace faultbay
