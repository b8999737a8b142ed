#include "vorn/net/wininet_error.h"

#include <gtest/gtest.h>

namespace vorn::net {
namespace {

TEST(WininetErrorToResponse, NamesTheCause) {
  EXPECT_EQ(WininetErrorToResponse(0), RequestResult::Http(200));
  EXPECT_EQ(WininetErrorToResponse(12017), RequestResult::Cancelled());
  constexpr std::pair<uint32_t, const char*> kFailures[] = {
      {122, "Status_URLTooLong: 122"},
      {6, "Status_Inval: 6"},
      {12167, "Status_Inval: 12167"},
      {12045, "Status_ConnectFailed or Status_Inval: 12045"},
      {12002, "Status_ConnectFailed: 12002"},
      {12007, "Status_ConnectFailed: 12007"},
  };
  for (const auto& [error, description] : kFailures) {
    EXPECT_EQ(WininetErrorToResponse(error), RequestResult::Failed(description, error)) << error;
  }
}

}  // namespace
}  // namespace vorn::net
