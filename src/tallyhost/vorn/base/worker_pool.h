#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "absl/synchronization/mutex.h"
#include "vorn/base/allocatable.h"
#include "vorn/base/container_allocator.h"
#include "vorn/base/static_deleter.h"
#include "vorn/port/counting_semaphore.h"

namespace vorn::base {

// Threads that call a worker once for each unit posted to the work semaphore. A new pool has no
// threads and is suspended. Thread-safe, but its own threads must not shrink or destroy it.
class WorkerPool : public Allocatable {
 public:
  class Worker {
   public:
    // Runs one unit of work, on several threads at once. Stopping the pool causes up to one more
    // call for each thread, so there may be nothing to do. An exception is logged, and the thread
    // goes on with the next unit.
    virtual void DoWork() = 0;
    virtual std::string GetName() const = 0;
    virtual ~Worker() = default;
  };

  // `worker` must not be null and must outlive the threads.
  explicit WorkerPool(Worker* worker);
  // Joins the threads, which finish the unit that they are working on.
  virtual ~WorkerPool();

  // To shrink, the pool joins all its threads and starts new ones.
  void Resize(size_t thread_count);
  // Lets the threads work, present and future.
  void Resume();

  bool OwnsCurrentThread();

  port::CountingSemaphore& work_semaphore() { return work_; }

 protected:
  virtual void ThreadLoop();

 private:
  void Stop() ABSL_EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void DoWorkWithoutThrowing();

  // The threads may still be running when the exit handlers do.
  const ReferentPtr<StaticDeleterDeleter> keep_singletons_ = StaticDeleterDeleter::GetInstance();
  Worker* const worker_;
  port::CountingSemaphore work_;
  // Has a unit for each thread, unless the pool is suspended.
  port::CountingSemaphore gate_;
  std::atomic<bool> exit_ = false;
  std::atomic<bool> stopping_ = false;

  absl::Mutex mu_;
  bool suspended_ ABSL_GUARDED_BY(mu_) = true;
  std::vector<std::thread, ContainerAllocator<std::thread>> threads_ ABSL_GUARDED_BY(mu_);
};

}  // namespace vorn::base
