#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "absl/synchronization/mutex.h"
#include "vorn/port/thread_local_key.h"

namespace vorn::base {

// One value-initialized T for each thread. The instances outlive their threads and are deleted
// with this object.
template <typename T>
class ThreadLocalObject {
 public:
  // Returns this thread's instance, or null if the system has no thread-local storage to spare.
  T* Get() {
    if (void* existing = key_.Get()) return static_cast<T*>(existing);
    auto created = std::make_unique<T>();
    if (!key_.Set(created.get())) return nullptr;
    absl::MutexLock lock(&mu_);
    return instances_.emplace_back(std::move(created)).get();
  }

 private:
  port::ThreadLocalKey key_;
  absl::Mutex mu_;
  std::vector<std::unique_ptr<T>> instances_ ABSL_GUARDED_BY(mu_);
};

}  // namespace vorn::base
