#pragma once

#include <functional>
#include <memory>
#include <string>

#include "absl/time/internal/cctz/include/cctz/zone_info_source.h"

namespace base {

using ZoneInfoSource = absl::time_internal::cctz::ZoneInfoSource;
using ZoneInfoFactory = std::function<std::unique_ptr<ZoneInfoSource>(const std::string& name)>;

// Returns the rules of a time zone, or null. Where `default_factory` fails, a compiled-in copy of
// America/Los_Angeles serves, with a warning. Installed at load as Abseil's source of zone rules.
std::unique_ptr<ZoneInfoSource> CriticalZoneInfoSourceFactory(
    const std::string& name, const ZoneInfoFactory& default_factory);

}  // namespace base
