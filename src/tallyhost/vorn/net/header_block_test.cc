#include "vorn/net/header_block.h"

#include <gtest/gtest.h>

namespace vorn::net {
namespace {

TEST(HeaderBlock, ListsHeadersByNameAndFlushesBeforeACookie) {
  EXPECT_EQ(BuildHeaderBlock({}), "");
  EXPECT_EQ(BuildHeaderBlock({{"cookie", "c"}, {"A", "a: b"}}), "A: a: b\r\ncookie: c\r\n");
  EXPECT_EQ(BuildHeaderBlock({{"Cookie", "c"}, {"A", "a"}}),
            "Cookie: flush\r\nA: a\r\nCookie: c\r\n");
}

TEST(HeaderBlock, RefusesWhatWouldBreakALine) {
  for (char breaker : {'\r', '\n', '\0'}) {
    const std::string text = std::string("a") + breaker + "b";
    EXPECT_EQ(BuildHeaderBlock({{"A", "a"}, {"Name", text}}), std::nullopt) << int{breaker};
    EXPECT_EQ(BuildHeaderBlock({{"A", "a"}, {text, "value"}}), std::nullopt) << int{breaker};
  }
}

}  // namespace
}  // namespace vorn::net
