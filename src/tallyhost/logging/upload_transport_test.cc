/*
 * Checks which host settings become a log URL unchanged and which are refused.
 */
#include "logging/upload_transport.h"

#include "gtest/gtest.h"

namespace sablewick::logging {
namespace {

TEST(LogEndpointUrl, TakesAHostAndAnOptionalPort) {
  for (const char* host : {"localhost", "logs.example-1.test:8443", "127.0.0.1:65535", "[::1]:1"}) {
    EXPECT_EQ(LogEndpointUrl(host).value_or("refused"),
              "https://" + std::string(host) + "/log?hasfast=true");
  }
}

TEST(LogEndpointUrl, RefusesAnythingElse) {
  // Some of these, such as "h:1:2", "[::1" and "[h]", contain only permitted characters, so they
  // test the URL parser's verdict and not the character filter.
  for (const char* host : {"", ":443", "h:", "h:0", "h:65536", "h:x", "h:1:2", "http://h", "h/path",
                           "h\\path", "h?q", "h#f", "user@h", "h h", "h\n", "%68", "[::1", "[h]"}) {
    EXPECT_TRUE(absl::IsInvalidArgument(LogEndpointUrl(host).status())) << host;
  }
}

}  // namespace
}  // namespace sablewick::logging
