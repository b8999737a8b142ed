#include "faultbay/client/simple_annotation_table.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace faultbay {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::string_literals;

TEST(SimpleAnnotationTable, ReplacesValuesAndIgnoresEmptyKeys) {
  SimpleAnnotationTable table;
  table.Store("ab", "a long value");
  table.Store("a", "1");
  table.Store("", "ignored");
  table.Store("\0b"s, "ignored");
  table.Store("ab", "2");
  table.Store("a", "");
  EXPECT_THAT(table.ToMap(), ElementsAre(Pair("a", ""), Pair("ab", "2")));
  EXPECT_STREQ(table.entries[2].key, "");
}

TEST(SimpleAnnotationTable, AnOverlongKeyKeepsToOneEntry) {
  SimpleAnnotationTable table;
  for (int i = 0; i < 100; ++i) table.Store(std::string(300, 'k'), std::string(256, 'v'));
  table.Store("later", "kept");
  EXPECT_EQ(table.entries[0].key, std::string(255, 'k'));
  EXPECT_EQ(table.entries[0].value, std::string(255, 'v'));
  EXPECT_STREQ(table.entries[1].key, "later");
}

TEST(SimpleAnnotationTable, WhenFullDropsNewKeysOnly) {
  SimpleAnnotationTable table;
  for (int i = 0; i <= 64; ++i) table.Store(std::to_string(i), "first");
  table.Store("63", "second");
  const auto pairs = table.ToMap();
  EXPECT_EQ(pairs.size(), 64u);
  EXPECT_FALSE(pairs.contains("64"));
  EXPECT_EQ(pairs.at("63"), "second");
}

}  // namespace
}  // namespace faultbay
