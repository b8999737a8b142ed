#include "crash_report/upload_url.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace crash_reporter {
namespace {

TEST(UploadUrlForHost, TakesAHostWithAnOptionalPort) {
  for (const std::string host :
       {"crash-1.example", "localhost:65535", "127.0.0.1:1", "[::1]", "[::1]:8443"}) {
    EXPECT_EQ(UploadUrlForHost(host), "https://" + host + "/cr/report");
  }
}

TEST(UploadUrlForHost, RefusesWhatCouldChangeTheRestOfTheUrl) {
  for (const char* host :
       {"", "http://h", "h/x", "h\\x", "h?q", "h#f", "user@h", "h x", "h%2F", "h:", ":1", "h:0",
        "h:65536", "h:+1", "h:1:2", "::1", "[]", "[::1", "[h/]"}) {
    EXPECT_EQ(UploadUrlForHost(host), "") << host;
  }
}

TEST(UploadUrl, PrefersTheEnvironmentToTheBuildsSetting) {
  SetEnvironmentVariableW(L"FAULTWARDEN_UPLOAD_HOST", L"elsewhere:8443");
  EXPECT_EQ(UploadUrl(), "https://elsewhere:8443/cr/report");
  SetEnvironmentVariableW(L"FAULTWARDEN_UPLOAD_HOST", nullptr);
  EXPECT_EQ(UploadUrl(), UploadUrlForHost(FAULTWARDEN_UPLOAD_HOST));
}

}  // namespace
}  // namespace crash_reporter
