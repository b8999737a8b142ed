#pragma once

#include <atomic>
#include <cstdint>

#include "absl/base/const_init.h"
#include "absl/synchronization/mutex.h"
#include "logging/delegate/registry_util.h"
#include "logging/recorder_types.h"

namespace sablewick::logging::delegate {

// Holds a process's one recorder, and creates it at the latest when it is first asked for. It never
// destroys a recorder, since any thread may still be using it. Thread-safe.
class RecorderAccessor {
 public:
  // `get_registry` is called only if the recorder is asked for before it is initialized.
  explicit constexpr RecorderAccessor(RegistryUtil& (*get_registry)())
      : get_registry_(get_registry) {}

  // Without a recorder, makes one from the registry or, failing that, one that prints.
  MetricsRecorder& GetRecorder() {
    MetricsRecorder* recorder = recorder_.load(std::memory_order_acquire);
    return recorder != nullptr ? *recorder : CreateFallbackRecorder();
  }

  // Makes the recorder from a log source and a serialized SablewickClientInfo, or logs why not.
  bool Initialize(int32_t log_source, const void* client_info, int32_t size);

  // Replaces the recorder, also by null. The previous one keeps running.
  void Overwrite(MetricsRecorder* recorder);

 private:
  MetricsRecorder& CreateFallbackRecorder();

  RegistryUtil& (*const get_registry_)();
  // Held to change recorder_, but not to read it. Comes before every lock of a recorder.
  absl::Mutex mu_{absl::kConstInit};
  std::atomic<MetricsRecorder*> recorder_ = nullptr;
};

}  // namespace sablewick::logging::delegate
