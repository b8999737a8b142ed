#include "vorn/base/setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "vorn/base/setting_manager.h"

namespace vorn::base {
namespace {

using ::testing::ElementsAre;

TEST(Setting, ParsesAndPrints) {
  Setting<bool> flag("flag", false, "");
  Setting<double> number("number", 0, "");
  const struct {
    SettingBase& setting;
    const char* text;
    bool parses;
    const char* value_after;
  } cases[] = {
      {flag, " \ttrue and more", true, "true"},
      {flag, "False", false, "true"},
      {flag, "falsehood", false, "true"},
      {flag, "0", false, "true"},
      {flag, "", false, "true"},
      {flag, "false", true, "false"},
      {number, "  0.250 or so", true, "0.25"},
      {number, "x1", false, "0.25"},
      {number, "", false, "0.25"},
      {number, "-0.1234567890126", true, "-0.123456789013"},
      {number, "1e20", true, "1e+20"},
  };
  for (const auto& [setting, text, parses, value_after] : cases) {
    bool notified = false;
    setting.RegisterListener("test", [&](SettingBase&) { notified = true; });
    EXPECT_EQ(setting.FromString(text), parses) << text;
    EXPECT_EQ(notified, parses) << text;
    EXPECT_EQ(setting.ToString(), value_after) << text;
  }
}

TEST(Setting, NotifiesItsListenersAndItsGroupsInOrder) {
  std::vector<std::string> heard;
  const auto listener = [&](std::string name) {
    return [&heard, name](SettingBase&) { heard.push_back(name); };
  };
  Setting<bool> nested("/a//b/c", false, "");
  Setting<bool> single("a", false, "");
  nested.RegisterListener("Z", listener("replaced"));
  nested.RegisterListener("Z", listener("Z"));
  nested.RegisterListener("A", listener("A"));
  nested.RegisterListener("B", listener("disabled"));
  nested.SetListenerEnabled("B", false);
  nested.RegisterListener("C", listener("removed"));
  nested.UnregisterListener("C");
  nested.UnregisterListener("unknown");
  const std::vector<std::string> groups = {"a/b/c", "a/b", "a", "b"};
  for (const auto& group : groups)
    SettingManager::RegisterGroupListener(group, "k", listener(group));

  nested.SetValue(true);
  EXPECT_THAT(std::exchange(heard, {}), ElementsAre("A", "a", "a/b", "Z"));
  single.SetValue(true);
  EXPECT_THAT(std::exchange(heard, {}), ElementsAre("a"));

  for (const auto& group : groups) SettingManager::UnregisterGroupListener(group, "k");
  nested.SetValue(false);
  EXPECT_THAT(heard, ElementsAre("A", "Z"));
}

TEST(SettingManager, ANameBelongsToItsNewestSetting) {
  std::optional<Setting<bool>> oldest(std::in_place, "/x/y", false, "");
  const Setting<bool> middle("/x/y", false, "");
  std::optional<Setting<bool>> newest(std::in_place, "/x/y", false, "");
  oldest.reset();
  EXPECT_EQ(SettingManager::GetSetting("/x/y"), &*newest);
  newest.reset();
  EXPECT_EQ(SettingManager::GetSetting("/x/y"), nullptr);
}

}  // namespace
}  // namespace vorn::base
