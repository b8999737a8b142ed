/*
 * Maps the platform calls to POSIX threads, semaphores and signals. Failures end up in errno,
 * which is separate for each thread, so LastError must be read before another call overwrites it.
 */
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "vorn/port/platform.h"

namespace vorn::port {
namespace {

// The pthread functions return their error code instead of setting errno, so it is copied there
// for LastError.
bool Succeeded(int error) {
  if (error != 0) errno = error;
  return error == 0;
}

sem_t* AsSemaphore(void* handle) { return static_cast<sem_t*>(handle); }

}  // namespace

void YieldThread() { sched_yield(); }

// Here threads keep running while the exit handlers do.
bool OtherThreadsWereEnded() { return false; }

void RaiseBreakpoint() { std::raise(SIGTRAP); }

uint32_t LastError() { return errno; }

SystemSemaphore::SystemSemaphore() : handle_(new sem_t) { sem_init(AsSemaphore(handle_), 0, 0); }

SystemSemaphore::~SystemSemaphore() {
  sem_destroy(AsSemaphore(handle_));
  delete AsSemaphore(handle_);
}

bool SystemSemaphore::Release() { return sem_post(AsSemaphore(handle_)) == 0; }

bool SystemSemaphore::Wait() {
  while (sem_wait(AsSemaphore(handle_)) != 0) {
    // A signal handler can interrupt the wait before a unit is taken. Reporting that as failure
    // would make CountingSemaphore::Wait give up, so the wait starts again.
    if (errno != EINTR) return false;
  }
  return true;
}

bool AllocateTlsSlot(uint32_t* slot) { return Succeeded(pthread_key_create(slot, nullptr)); }

bool FreeTlsSlot(uint32_t slot) { return Succeeded(pthread_key_delete(slot)); }

bool SetTlsValue(uint32_t slot, void* value) { return Succeeded(pthread_setspecific(slot, value)); }

void* GetTlsValue(uint32_t slot) { return pthread_getspecific(slot); }

}  // namespace vorn::port
