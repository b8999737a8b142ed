#pragma once

#include <string>

#include "vorn/base/setting.h"
#include "vorn/base/shareable.h"

namespace vorn::base {

// The process's settings, by name and by group. The setting "/a/b/c" is in the groups "a" and
// "a/b"; a name of one component is its own group. Thread-safe.
class SettingManager {
 public:
  SettingManager();

  // Returns null for an unknown name. A new setting takes the name from an older one for good.
  static SettingBase* GetSetting(const std::string& name);

  // A group's listeners hear of changes to any of its settings, outer groups first. They run under
  // the registry's lock, so they must not create, destroy, look up or change settings.
  static void RegisterGroupListener(const std::string& group, const std::string& key,
                                    SettingListeners::Listener listener);
  static void UnregisterGroupListener(const std::string& group, const std::string& key);

 private:
  friend class SettingBase;
  struct SettingData;

  static SettingData& Data();
  static void RegisterSetting(SettingBase& setting);
  static void UnregisterSetting(SettingBase& setting);

  const ReferentPtr<SettingData> data_;
};

}  // namespace vorn::base
