#include "vorn/base/setting.h"

#include <istream>
#include <sstream>

#include "absl/strings/str_format.h"
#include "vorn/base/setting_manager.h"

namespace vorn::base {
namespace {

std::string Print(bool value) { return value ? "true" : "false"; }

std::string Print(double value) { return absl::StrFormat("%.12g", value); }

bool Read(std::istream& input, bool& value) {
  std::string word;
  input >> word;
  value = word == "true";
  return value || word == "false";
}

bool Read(std::istream& input, double& value) { return !(input >> value).fail(); }

}  // namespace

void SettingListeners::Register(const std::string& key, Listener listener) {
  entries_[key] = {std::move(listener), true};
}

void SettingListeners::Unregister(const std::string& key) { entries_.erase(key); }

void SettingListeners::SetEnabled(const std::string& key, bool enabled) {
  if (const auto found = entries_.find(key); found != entries_.end()) {
    found->second.enabled = enabled;
  }
}

void SettingListeners::Notify(SettingBase& setting) const {
  for (const auto& [key, entry] : entries_) {
    if (entry.enabled) entry.listener(setting);
  }
}

SettingBase::SettingBase(std::string name, std::string documentation, std::string type_descriptor)
    : name_(std::move(name)),
      documentation_(std::move(documentation)),
      type_descriptor_(std::move(type_descriptor)) {
  SettingManager::RegisterSetting(*this);
}

SettingBase::~SettingBase() { SettingManager::UnregisterSetting(*this); }

template <typename T>
std::string Setting<T>::ToString() const {
  return Print(value());
}

template <typename T>
bool Setting<T>::FromString(std::string_view text) {
  std::istringstream input{std::string(text)};
  T parsed;
  if (!Read(input, parsed)) return false;
  SetValue(parsed);
  return true;
}

template class Setting<bool>;
template class Setting<double>;

}  // namespace vorn::base
