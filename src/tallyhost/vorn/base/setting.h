#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "vorn/base/shareable.h"

namespace vorn::base {

class SettingBase;

// Callables that hear of changed settings, in the order of their keys. Not thread-safe.
class SettingListeners {
 public:
  using Listener = std::function<void(SettingBase&)>;

  // Adds an enabled listener, in place of any other under `key`.
  void Register(const std::string& key, Listener listener);
  // These two ignore an unknown key.
  void Unregister(const std::string& key);
  void SetEnabled(const std::string& key, bool enabled);

  void Notify(SettingBase& setting) const;

 private:
  struct Entry {
    Listener listener;
    bool enabled;
  };

  std::map<std::string, Entry> entries_;
};

// A named switch, known to the SettingManager for as long as it exists. The name is a path such as
// "/vorn/net/verbose". Any thread may read or change the value, but listeners may be added and
// removed only while none changes it. They run on the thread that makes the change.
class SettingBase {
 public:
  SettingBase(const SettingBase&) = delete;
  SettingBase& operator=(const SettingBase&) = delete;

  virtual std::string ToString() const = 0;
  // Stores the value and notifies the listeners if `text` parses. Otherwise it changes nothing.
  virtual bool FromString(std::string_view text) = 0;
  virtual ~SettingBase();

  const std::string& name() const { return name_; }
  const std::string& documentation() const { return documentation_; }
  const std::string& type_descriptor() const { return type_descriptor_; }

  void RegisterListener(const std::string& key, SettingListeners::Listener listener) {
    listeners_.Register(key, std::move(listener));
  }
  void UnregisterListener(const std::string& key) { listeners_.Unregister(key); }
  void SetListenerEnabled(const std::string& key, bool enabled) {
    listeners_.SetEnabled(key, enabled);
  }
  void NotifyListeners() { listeners_.Notify(*this); }

 protected:
  SettingBase(std::string name, std::string documentation, std::string type_descriptor);

 private:
  friend class SettingManager;

  const std::string name_;
  const std::string documentation_;
  const std::string type_descriptor_;
  SettingListeners listeners_;
  // Keeps the registry alive, also for a setting that is destroyed after the singletons.
  ReferentPtr<Shareable> registry_;
};

// T is bool, written "true" or "false", or double, written with 12 significant digits. Parsing
// skips leading whitespace and ignores what follows the value.
template <typename T>
class Setting : public SettingBase {
 public:
  Setting(std::string name, T value, std::string documentation, std::string type_descriptor = "")
      : SettingBase(std::move(name), std::move(documentation), std::move(type_descriptor)),
        value_(value) {}

  T value() const { return value_; }
  void SetValue(T value) {
    value_ = value;
    NotifyListeners();
  }

  std::string ToString() const override;
  bool FromString(std::string_view text) override;

 private:
  std::atomic<T> value_;
};

extern template class Setting<bool>;
extern template class Setting<double>;

}  // namespace vorn::base
