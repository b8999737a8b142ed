#include "vorn/base/worker_pool.h"

#include <algorithm>
#include <exception>

#include "vorn/base/logging.h"
#include "vorn/port/platform.h"

namespace vorn::base {

WorkerPool::WorkerPool(Worker* worker)
    : worker_(VORN_CHECK_NOTNULL(worker)), threads_(ContainerAllocator<std::thread>(allocator())) {}

WorkerPool::~WorkerPool() {
  absl::MutexLock lock(&mu_);
  Stop();
}

void WorkerPool::Resize(size_t thread_count) {
  absl::MutexLock lock(&mu_);
  if (thread_count < threads_.size()) Stop();
  while (threads_.size() < thread_count) {
    threads_.emplace_back([this] { ThreadLoop(); });
    if (!suspended_) gate_.Post();
  }
}

void WorkerPool::Resume() {
  absl::MutexLock lock(&mu_);
  if (!suspended_) return;
  suspended_ = false;
  for (size_t i = 0; i < threads_.size(); ++i) gate_.Post();
}

bool WorkerPool::OwnsCurrentThread() {
  absl::MutexLock lock(&mu_);
  return std::ranges::count(threads_, std::this_thread::get_id(), &std::thread::get_id) != 0;
}

void WorkerPool::ThreadLoop() {
  while (true) {
    if (!stopping_) {
      work_.Wait();
      gate_.Wait();
      DoWorkWithoutThrowing();
      gate_.Post();
    } else if (exit_) {
      return;
    } else {
      port::YieldThread();
    }
  }
}

// An exception that left the thread would end the process, which is not ours. What a failed unit
// means is for the worker to tell.
void WorkerPool::DoWorkWithoutThrowing() {
  try {
    worker_->DoWork();
  } catch (const std::exception& exception) {
    VORN_LOG(kError) << "Exception in a unit of work: " << exception.what();
  } catch (...) {
    VORN_LOG(kError) << "Exception in a unit of work";
  }
}

void WorkerPool::Stop() {
  exit_ = true;
  stopping_ = true;
  for (size_t i = 0; i < threads_.size(); ++i) {
    work_.Post();
    gate_.Post();
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  stopping_ = false;
  exit_ = false;
  while (gate_.TryWait()) {
  }
}

}  // namespace vorn::base
