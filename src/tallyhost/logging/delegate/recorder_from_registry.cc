/*
 * Finds a log source that the factory accepts, trying the registry value before the caller's
 * fallback. Each helper logs its own failure and returns null, which is the signal to go on to the
 * next source.
 */
#include "logging/delegate/recorder_from_registry.h"

#include <utility>

#include "absl/log/log.h"

namespace sablewick::logging::delegate {
namespace {

std::unique_ptr<MetricsRecorder> CreateWithRegistryValue(RegistryUtil& registry,
                                                         RecorderFactory& factory) {
  const absl::StatusOr<uint32_t> value =
      registry.ReadDword({kLocalMachineKey, L"SOFTWARE\\Quarrow\\Lumen Games", L"LogSource"});
  if (!value.ok()) {
    LOG(ERROR) << "Unable to read log source value from registry: " << value.status();
    return nullptr;
  }
  // The registry holds an unsigned value, and the cast keeps its bits: 0xFFFFFFFF becomes -1 and
  // is offered to the factory like any other number.
  const auto log_source = static_cast<int32_t>(*value);
  LOG(INFO) << "Log source value read from registry: " << log_source;
  auto recorder = factory(log_source, SablewickClientInfo());
  if (!recorder.ok()) {
    LOG(ERROR) << "Unable to initialize recorder with log source value read from registry: "
               << recorder.status();
    return nullptr;
  }
  LOG(INFO) << "Successfully initialized recorder using log source value read from registry: "
            << log_source;
  // Moves the pointer out of the StatusOr, since a unique_ptr cannot be copied.
  return *std::move(recorder);
}

std::unique_ptr<MetricsRecorder> CreateWithFallback(std::optional<int32_t> log_source,
                                                    RecorderFactory& factory) {
  // Only an absent fallback is skipped; a fallback of 0 is still tried.
  if (!log_source) {
    LOG(ERROR) << "No fallback log source provided.";
    return nullptr;
  }
  LOG(INFO) << "Using fallback log source: " << *log_source;
  auto recorder = factory(*log_source, SablewickClientInfo());
  if (!recorder.ok()) {
    LOG(ERROR) << "Unable to initialize recorder with fallback log source: " << recorder.status();
    return nullptr;
  }
  LOG(INFO) << "Successfully initialized recorder using fallback log source value: " << *log_source;
  return *std::move(recorder);
}

}  // namespace

// The factory may be called twice, so it must still work after a refusal. Both helpers borrow the
// one object held here.
std::unique_ptr<MetricsRecorder> CreateRecorderFromRegistry(
    std::optional<int32_t> fallback_log_source, RegistryUtil& registry, RecorderFactory factory) {
  LOG(INFO) << "Creating SablewickRecorder from registry";
  if (auto recorder = CreateWithRegistryValue(registry, factory)) return recorder;
  if (auto recorder = CreateWithFallback(fallback_log_source, factory)) return recorder;
  LOG(ERROR) << "Unable to initialize SablewickRecorder from registry.";
  return nullptr;
}

}  // namespace sablewick::logging::delegate
