#include "vorn/base/reader_writer_lock.h"

namespace vorn::base {

void ReaderWriterLock::Lock() {
  ++waiting_writers_;
  absl::MutexLock lock(&writer_mu_);
  access_.Wait();
  --waiting_writers_;
}

void ReaderWriterLock::Unlock() { access_.Post(); }

void ReaderWriterLock::LockShared() {
  if (waiting_writers_ > 0) {
    absl::MutexLock let_writer_pass(&writer_mu_);
  }
  // The mutex holds later readers back while the first one still waits for a writer to leave.
  absl::MutexLock lock(&readers_mu_);
  if (++readers_ == 1) access_.Wait();
}

void ReaderWriterLock::UnlockShared() {
  absl::MutexLock lock(&readers_mu_);
  if (--readers_ == 0) access_.Post();
}

}  // namespace vorn::base
