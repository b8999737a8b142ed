#include "faultbay/client/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "faultbay/testing/log_capture.h"
#include "faultbay/testing/mutator.h"
#include "faultbay/util/file/filesystem.h"

namespace faultbay {
namespace {

using test::FromHex;
using testing::HasSubstr;

constexpr char kClientId[] = "00112233-4455-6677-8899-aabbccddeeff";

std::string Golden(const std::string& options = "06", const std::string& time = "0000000000") {
  return FromHex("73644246 01000000" + options + "000000 00000000" + time + "000000" +
                 "33221100 5544 7766 8899 aabbccddeeff");
}

class SettingsTest : public testing::Test {
 protected:
  std::string Content() { return test::ReadWholeFile(path_); }

  std::string ClientId() {
    UUID id;
    return settings_.ReadClientId(&id) ? id.ToString() : "unreadable";
  }

  void ExpectFreshRecord() {
    const std::string content = Content();
    ASSERT_EQ(content.size(), 40u);
    EXPECT_EQ(content.substr(0, 24), Golden("00").substr(0, 24));
    EXPECT_EQ(ClientId()[14], '4');
    EXPECT_EQ(Content(), content);
  }

  test::LogCapture log_;
  test::ScopedTempDir directory_;
  base::FilePath path_ = directory_.path().Join(L"settings.dat");
  Settings settings_{path_};
};

TEST_F(SettingsTest, CreatesAMissingFileQuietly) {
  ASSERT_TRUE(settings_.Initialize());
  ExpectFreshRecord();
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(SettingsTest, ChangesOneFieldAndKeepsTheOthers) {
  test::WriteWholeFile(path_, Golden() + "trailing");
  ASSERT_TRUE(settings_.Initialize());
  EXPECT_EQ(ClientId(), kClientId);
  EXPECT_EQ(Content().size(), 48u);

  for (const bool wanted : {true, false}) {
    EXPECT_TRUE(settings_.WriteUploadsEnabled(wanted));
    EXPECT_EQ(Content(), Golden(wanted ? "07" : "06"));
    bool enabled = !wanted;
    EXPECT_TRUE(SettingsReader(path_).ReadUploadsEnabled(&enabled));
    EXPECT_EQ(enabled, wanted);
  }
  EXPECT_TRUE(settings_.SetLastUploadAttemptTime(0x0102030405));
  EXPECT_EQ(Content(), Golden("06", "0504030201"));
}

TEST_F(SettingsTest, ReplacesADamagedFileThatThePlainReaderLeavesAlone) {
  const std::pair<std::string, const char*> cases[] = {
      {"", ""},
      {Golden().substr(0, 39), "] Settings file too small: minimum 40, observed 39"},
      {Golden().replace(0, 1, "x") + "longer", "] Settings magic is not 1178756211"},
      {Golden().replace(4, 1, "\2"), "] Settings version is not 1"},
  };
  for (const auto& [damaged, message] : cases) {
    SCOPED_TRACE(message);
    test::WriteWholeFile(path_, damaged);
    UUID id;
    EXPECT_FALSE(SettingsReader(path_).ReadClientId(&id));
    EXPECT_EQ(Content(), damaged);
    EXPECT_THAT(log_.Take(), HasSubstr(message));

    EXPECT_TRUE(settings_.ReadClientId(&id));
    ExpectFreshRecord();
    EXPECT_EQ(ClientId(), id.ToString());
  }
}

TEST_F(SettingsTest, FailsWhenTheFileCannotBeOpened) {
  ASSERT_TRUE(CreateDirectoryIfNecessary(path_));
  EXPECT_FALSE(settings_.Initialize());
  EXPECT_FALSE(settings_.WriteUploadsEnabled(true));
  EXPECT_FALSE(settings_.SetLastUploadAttemptTime(1));
  EXPECT_EQ(ClientId(), "unreadable");
}

TEST_F(SettingsTest, AnyMutationIsEitherKeptOrReplaced) {
  test::Mutator mutator(/*seed=*/1);
  for (int round = 0; round < 500 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    const std::string mutated = mutator.Mutate(Golden());
    test::WriteWholeFile(path_, mutated);
    ASSERT_TRUE(round % 2 == 0 ? settings_.Initialize() : ClientId() != "unreadable");
    if (mutated.size() >= 40 && mutated.starts_with(Golden().substr(0, 8))) {
      EXPECT_EQ(Content(), mutated);
    } else {
      ExpectFreshRecord();
    }
  }
}

}  // namespace
}  // namespace faultbay
