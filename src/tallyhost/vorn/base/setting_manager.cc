#include "vorn/base/setting_manager.h"

#include <atomic>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "absl/synchronization/mutex.h"
#include "vorn/base/static_deleter.h"

namespace vorn::base {
namespace {

constexpr char kForwarderKey[] = "SettingManager";

std::vector<std::string> GroupsOf(std::string_view name) {
  std::vector<std::string> groups = absl::StrSplit(name, '/', absl::SkipEmpty());
  if (groups.size() > 1) groups.pop_back();
  for (size_t i = 1; i < groups.size(); ++i)
    groups[i] = absl::StrCat(groups[i - 1], "/", groups[i]);
  return groups;
}

}  // namespace

struct SettingManager::SettingData : Shareable {
  struct Group {
    std::set<SettingBase*> members;
    SettingListeners listeners;
  };

  void NotifyGroups(SettingBase& setting) {
    absl::MutexLock lock(&mu);
    const auto found = groups_of_name.find(setting.name());
    if (found == groups_of_name.end()) return;
    for (const std::string& group : found->second) groups[group].listeners.Notify(setting);
  }

  absl::Mutex mu;
  std::map<std::string, SettingBase*> settings ABSL_GUARDED_BY(mu);
  std::map<std::string, std::vector<std::string>> groups_of_name ABSL_GUARDED_BY(mu);
  std::map<std::string, Group> groups ABSL_GUARDED_BY(mu);
};

SettingManager::SettingManager() : data_(new SettingData) {}

SettingManager::SettingData& SettingManager::Data() {
  static constinit std::atomic<SettingManager*> instance = nullptr;
  return *GetSingleton<SettingManager>(instance, "SettingManager*").data_;
}

SettingBase* SettingManager::GetSetting(const std::string& name) {
  SettingData& data = Data();
  absl::MutexLock lock(&data.mu);
  const auto found = data.settings.find(name);
  return found == data.settings.end() ? nullptr : found->second;
}

void SettingManager::RegisterGroupListener(const std::string& group, const std::string& key,
                                           SettingListeners::Listener listener) {
  SettingData& data = Data();
  absl::MutexLock lock(&data.mu);
  data.groups[group].listeners.Register(key, std::move(listener));
}

void SettingManager::UnregisterGroupListener(const std::string& group, const std::string& key) {
  SettingData& data = Data();
  absl::MutexLock lock(&data.mu);
  data.groups[group].listeners.Unregister(key);
}

void SettingManager::RegisterSetting(SettingBase& setting) {
  SettingData& data = Data();
  std::vector<std::string> groups = GroupsOf(setting.name());
  absl::MutexLock lock(&data.mu);
  for (const std::string& group : groups) data.groups[group].members.insert(&setting);
  data.settings[setting.name()] = &setting;
  data.groups_of_name[setting.name()] = std::move(groups);
  setting.RegisterListener(kForwarderKey,
                           [&data](SettingBase& changed) { data.NotifyGroups(changed); });
  setting.registry_ = ReferentPtr<Shareable>(&data);
}

void SettingManager::UnregisterSetting(SettingBase& setting) {
  auto& data = static_cast<SettingData&>(*setting.registry_);
  absl::MutexLock lock(&data.mu);
  // The stored list of groups may have gone with a newer setting of this name.
  for (const std::string& group : GroupsOf(setting.name())) {
    data.groups[group].members.erase(&setting);
  }
  const auto found = data.settings.find(setting.name());
  if (found != data.settings.end() && found->second == &setting) {
    data.settings.erase(found);
    data.groups_of_name.erase(setting.name());
  }
  setting.UnregisterListener(kForwarderKey);
}

}  // namespace vorn::base
