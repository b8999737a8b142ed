#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "absl/synchronization/mutex.h"
#include "vorn/base/shareable.h"

namespace vorn::base {

class StaticDeleterBase {
 public:
  explicit StaticDeleterBase(std::string label) : label_(std::move(label)) {}
  virtual ~StaticDeleterBase() = default;

  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// Owns the instance behind a global pointer. It clears the pointer too, so that a later static
// destructor gets a fresh instance and not a deleted one.
template <typename T>
class StaticDeleter : public StaticDeleterBase {
 public:
  StaticDeleter(std::string label, std::atomic<T*>& instance)
      : StaticDeleterBase(std::move(label)), instance_(instance) {}
  ~StaticDeleter() override { delete instance_.exchange(nullptr); }

 private:
  std::atomic<T*>& instance_;
};

// Deletes the library's singletons, newest first, when the process exits or the DLL is unloaded.
// Whoever runs threads that use them holds a reference, which puts the deletion off. Nothing is
// deleted once the system has ended the other threads, since one may have died inside a singleton.
// Thread-safe.
class StaticDeleterDeleter : public Shareable {
 public:
  static ReferentPtr<StaticDeleterDeleter> GetInstance();

  ~StaticDeleterDeleter() override;

  template <typename T>
  void AddStaticDeleter(std::string label, std::atomic<T*>& instance) {
    absl::MutexLock lock(&mu_);
    deleters_.push_back(std::make_unique<StaticDeleter<T>>(std::move(label), instance));
  }

 private:
  StaticDeleterDeleter() = default;

  static void AtExit();

  // The process's own reference, dropped at exit.
  ReferentPtr<StaticDeleterDeleter> process_reference_;
  absl::Mutex mu_;
  std::vector<std::unique_ptr<StaticDeleterBase>> deleters_ ABSL_GUARDED_BY(mu_);
};

// Returns the singleton behind `instance`, a variable with static storage, and creates it as an
// Impl on first use. Threads that race each build one; all but the winner destroy theirs again.
template <typename Impl, typename T>
T& GetSingleton(std::atomic<T*>& instance, const char* label) {
  T* existing = instance.load(std::memory_order_acquire);
  if (existing != nullptr) return *existing;
  std::unique_ptr<T> created(new Impl());
  if (!instance.compare_exchange_strong(existing, created.get())) return *existing;
  T& winner = *created.release();
  StaticDeleterDeleter::GetInstance()->AddStaticDeleter(label, instance);
  return winner;
}

}  // namespace vorn::base
