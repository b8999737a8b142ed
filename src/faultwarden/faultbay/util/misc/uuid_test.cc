#include "faultbay/util/misc/uuid.h"

#include <gtest/gtest.h>

#include <set>

#include "faultbay/testing/test_files.h"

namespace faultbay {
namespace {

TEST(UUID, ReadsEitherCaseIntoItsStoredLayout) {
  UUID uuid;
  ASSERT_TRUE(uuid.InitializeFromString(L"00112233-4455-6677-8899-AAbbCCddEEff"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&uuid), sizeof(uuid)),
            test::FromHex("33221100 5544 7766 8899 aabbccddeeff"));
  EXPECT_EQ(uuid.ToWString(), L"00112233-4455-6677-8899-aabbccddeeff");
}

TEST(UUID, KeepsItsValueOnMalformedText) {
  for (const wchar_t* text :
       {L"", L"11112233-4455-6677-8899-aabbccddeef", L"11112233-4455-6677-8899-aabbccddeeff0",
        L"11112233-4455-6677-8899-aabbccddeefg", L"11112233_4455-6677-8899-aabbccddeeff",
        L"0x112233-4455-6677-8899-aabbccddeeff"}) {
    UUID uuid;
    EXPECT_FALSE(uuid.InitializeFromString(text)) << text;
    EXPECT_EQ(uuid, UUID());
  }
}

TEST(UUID, NewOnesAreDistinctAndOfVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    UUID uuid;
    uuid.InitializeWithNew();
    const std::string text = uuid.ToString();
    EXPECT_TRUE(seen.insert(text).second);
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("89ab", 19), 19u) << text;
  }
}

}  // namespace
}  // namespace faultbay
