#include "handler/unlisted_dumps.h"

#include <gmock/gmock.h>

#include "faultbay/client/database_test_fixture.h"
#include "faultbay/testing/test_files.h"
#include "faultbay/util/file/filesystem.h"

namespace faultbay::handler {
namespace {

using Clock = UnlistedDumps::Clock;

class UnlistedDumpsTest : public DatabaseTestFixture {};

TEST_F(UnlistedDumpsTest, AreSettledOnceTheirWritersHadTimeToListThem) {
  AddReport();
  UnlistedDumps unlisted(*database_);
  const Clock::time_point start;
  unlisted.Find(start);
  EXPECT_EQ(unlisted.due(), std::nullopt);
  EXPECT_FALSE(unlisted.SettleIfDue(start + std::chrono::hours(1)));

  // It is not whole, so it goes once it is settled.
  const base::FilePath dump = reports_.Join(UUID{.data_1 = 1}.ToWString() + L".dmp");
  test::WriteWholeFile(dump, "dump");
  unlisted.Find(start);
  const Clock::time_point due = start + UnlistedDumps::kWritersGrace;
  EXPECT_EQ(unlisted.due(), due);
  EXPECT_FALSE(unlisted.SettleIfDue(due - std::chrono::milliseconds(1)));
  EXPECT_TRUE(PathExists(dump));
  EXPECT_TRUE(unlisted.SettleIfDue(due));
  EXPECT_FALSE(PathExists(dump));
  EXPECT_EQ(unlisted.due(), std::nullopt);
  EXPECT_THAT(log_.Take(), testing::HasSubstr("had no record and was not whole"));
}

}  // namespace
}  // namespace faultbay::handler
