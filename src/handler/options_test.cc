#include "handler/options.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace faultbay::handler {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using Arguments = std::vector<std::wstring>;

constexpr wchar_t kClient[] = L"--initial-client-data=0x1,0x2,0x3,0x4,0xa5,0x6,0x7ffe00000007,0x8";

TEST(ParseOptions, ReadsEverythingThatAClientMaySay) {
  const std::optional<Options> options = ParseOptions(
      Arguments{L"--no-rate-limit", L"--database=d b", L"--metrics-dir=m", L"--url=https://h/?a=b",
                L"--annotation=k=\u00e9=1", L"--annotation=empty=", L"--annotation==no key",
                L"--attachment=2", L"--attachment=1", kClient});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->database.value(), L"d b");
  EXPECT_EQ(options->url, "https://h/?a=b");
  EXPECT_THAT(options->annotations, ElementsAre(Pair("empty", ""), Pair("k", "\xc3\xa9=1")));
  EXPECT_THAT(options->attachments, ElementsAre(base::FilePath(L"2"), base::FilePath(L"1")));
  EXPECT_EQ(options->initial_client.client_process, DecodeHandle(0xa5));
  EXPECT_EQ(options->initial_client.addresses.non_crash_information, 0x7ffe00000007u);
}

TEST(ParseOptions, RefusesMalformedArguments) {
  const Arguments kCases[] = {
      {},
      {kClient},
      {L"--database=d"},
      {L"--database=", kClient},
      {L"--database", L"d", kClient},
      {L"--database=d", kClient, L"--unknown"},
      {L"--database=d", kClient, L"--annotation=no value"},
  };
  for (const Arguments& arguments : kCases) {
    EXPECT_FALSE(ParseOptions(arguments)) << ::testing::PrintToString(arguments);
  }

  // The last seven of the eight values are sound.
  for (const std::wstring first :
       {L"", L"0x,", L"1,", L"0x1g,", L"0x-1,", L"0x100000000,", L"0x1;", L"0x1,0x1,"}) {
    EXPECT_FALSE(ParseOptions(Arguments{
        L"--database=d", L"--initial-client-data=" + first + L"0x2,0x3,0x4,0x5,0x6,0x7,0x8"}))
        << first;
  }
}

}  // namespace
}  // namespace faultbay::handler
