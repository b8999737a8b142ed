#include "base/zone_info_source.h"

#include <vector>

#include "absl/time/time.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

TEST(ZoneInfo, AbseilLoadsTheCompiledInZoneWithAWarning) {
  testing::internal::CaptureStderr();
  absl::TimeZone zone;
  EXPECT_TRUE(absl::LoadTimeZone("crit:America/Los_Angeles", &zone));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              EndsWith("] Falling back to critical America/Los_Angeles zoneinfo data\n"));
  // Los Angeles is eight hours behind UTC in winter and seven in summer, so this also shows that
  // the daylight saving rules were read.
  EXPECT_EQ(zone.At(absl::FromCivil(absl::CivilDay(2024, 1, 1), zone)).offset, -8 * 3600);
  EXPECT_EQ(zone.At(absl::FromCivil(absl::CivilDay(2024, 7, 1), zone)).offset, -7 * 3600);
}

TEST(ZoneInfo, AsksTheDefaultSourceFirst) {
  std::vector<std::string> asked;
  const ZoneInfoFactory failing = [&](const std::string& name) {
    asked.push_back(name);
    return nullptr;
  };
  EXPECT_EQ(CriticalZoneInfoSourceFactory("Etc/Unknown", failing), nullptr);
  // The search lands on "America/Los_Angeles", the next name in order, and the comparison of names
  // must reject it.
  EXPECT_EQ(CriticalZoneInfoSourceFactory("America/Los", failing), nullptr);
  auto source = CriticalZoneInfoSourceFactory("America/Los_Angeles", failing);
  ASSERT_NE(source, nullptr);
  EXPECT_THAT(asked, ElementsAre("Etc/GMT", "America/Los", "America/Los_Angeles"));

  // An exhausted source can be told from a fresh one.
  EXPECT_EQ(source->Skip(1'000'000), 0);
  // This default source succeeds by handing back the exhausted source. A new compiled-in one would
  // still have bytes to read.
  source = CriticalZoneInfoSourceFactory("America/Los_Angeles",
                                         [&](const std::string&) { return std::move(source); });
  char byte;
  EXPECT_EQ(source->Read(&byte, 1), 0u);
}

}  // namespace
}  // namespace base
