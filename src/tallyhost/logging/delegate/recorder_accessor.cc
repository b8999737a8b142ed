/*
 * Creates the process's recorder, either from the host's client info or as a fallback on first
 * use. Both ways hold mu_ and check recorder_ first, so whichever comes first wins and the other
 * leaves that recorder in place.
 */
#include "logging/delegate/recorder_accessor.h"

#include <memory>
#include <optional>
#include <utility>

#include "absl/log/log.h"
#include "logging/delegate/arguments.h"
#include "logging/delegate/recorder_from_registry.h"
#include "logging/sablewick_recorder.h"

namespace sablewick::logging::delegate {

MetricsRecorder& RecorderAccessor::CreateFallbackRecorder() {
  absl::MutexLock lock(&mu_);
  // Another thread may have stored a recorder between the caller's unlocked load and this lock.
  if (MetricsRecorder* existing = recorder_) return *existing;

  LOG(ERROR) << "Accessed recorder before initialization, using registry as fallback";
  std::unique_ptr<MetricsRecorder> recorder =
      CreateRecorderFromRegistry(std::nullopt, get_registry_(), SablewickRecorder::Create);
  if (recorder != nullptr) {
    LOG(INFO) << "Successfully initialized the fallback SablewickRecorder from registry.";
  } else {
    LOG(ERROR)
        << "Unable to initialize the fallback SablewickRecorder from registry. Using default "
           "SablewickRecorder with debug transport.";
    recorder = CreateDefaultRecorder();
  }
  // Recorded before other threads can see the recorder, so that it precedes their events.
  recorder->AddInstantEvent(RECORDER_ACCESS_BEFORE_INITIALIZATION);
  // Ownership is given up for good. The store pairs with the acquire load in GetRecorder, so a
  // thread that reads the pointer without the lock sees a finished recorder.
  recorder_ = recorder.release();
  return *recorder_;
}

bool RecorderAccessor::Initialize(int32_t log_source, const void* client_info, int32_t size) {
  absl::MutexLock lock(&mu_);
  // Also taken if an earlier GetRecorder has already made the fallback.
  if (MetricsRecorder* existing = recorder_) {
    LOG(ERROR) << "Recorder was already initialized";
    existing->IncrementHighFrequencyEvent(RECORDER_INITIALIZED_TWICE, /*step=*/1);
    return false;
  }

  SablewickClientInfo parsed;
  // A failure leaves recorder_ null, so Initialize can be tried again.
  if (!ParseOrLog(client_info, size, parsed)) return false;
  auto recorder = SablewickRecorder::Create(log_source, std::move(parsed));
  if (!recorder.ok()) {
    LOG(ERROR) << "Unable to initialize recorder: " << recorder.status();
    return false;
  }
  recorder_ = recorder->release();
  LOG(INFO) << "Successfully initialized recorder using log source value: " << log_source;
  return true;
}

// After null, the next GetRecorder makes a new fallback.
void RecorderAccessor::Overwrite(MetricsRecorder* recorder) {
  absl::MutexLock lock(&mu_);
  recorder_ = recorder;
}

}  // namespace sablewick::logging::delegate
