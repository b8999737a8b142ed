#pragma once

#include <cstdint>
#include <optional>

namespace vorn::port {

// Names one pointer in every thread, null at first. Failures go straight to standard error. A key
// that the system refused reads as null and stores nothing.
class ThreadLocalKey {
 public:
  ThreadLocalKey();
  ThreadLocalKey(const ThreadLocalKey&) = delete;
  ThreadLocalKey& operator=(const ThreadLocalKey&) = delete;
  ~ThreadLocalKey();

  void* Get() const;
  bool Set(void* value) const;

 private:
  std::optional<uint32_t> slot_;
};

}  // namespace vorn::port
