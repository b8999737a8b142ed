#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "absl/functional/any_invocable.h"
#include "absl/status/statusor.h"
#include "logging/delegate/registry_util.h"
#include "logging/sablewick_recorder.h"

namespace sablewick::logging::delegate {

using RecorderFactory = absl::AnyInvocable<absl::StatusOr<std::unique_ptr<MetricsRecorder>>(
    int32_t log_source, SablewickClientInfo client_info)>;

// Has `factory` make a recorder with an empty client info and the log source in the registry, or,
// if that fails, with `fallback_log_source`. Logs each step, and returns null if nothing worked.
std::unique_ptr<MetricsRecorder> CreateRecorderFromRegistry(
    std::optional<int32_t> fallback_log_source, RegistryUtil& registry, RecorderFactory factory);

}  // namespace sablewick::logging::delegate
