#pragma once

#include <atomic>
#include <cstdint>

#include "absl/synchronization/mutex.h"
#include "vorn/port/counting_semaphore.h"

namespace vorn::base {

// Admits any number of readers, or one writer. New readers queue behind a waiting writer.
class ReaderWriterLock {
 public:
  void Lock();
  void Unlock();
  void LockShared();
  void UnlockShared();

 private:
  absl::Mutex readers_mu_;
  int32_t readers_ ABSL_GUARDED_BY(readers_mu_) = 0;
  std::atomic<int32_t> waiting_writers_ = 0;
  // Its one unit is held by a writer, or by all readers together.
  port::CountingSemaphore access_{1};
  // Held by the writer that is next in line.
  absl::Mutex writer_mu_;
};

}  // namespace vorn::base
