/*
 * Chooses where the rules of a time zone come from: the first compiled-in table, then the default
 * factory, then the second table. Zones found in a table are served from memory by a reader that
 * moves through the compiled-in bytes. A static initializer installs the choice in Abseil, so
 * zones loaded before it has run do not pass through here.
 */
#include "base/zone_info_source.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "absl/base/internal/raw_logging.h"
#include "absl/strings/strip.h"

namespace base {
namespace {

struct ZoneEntry {
  std::string_view name;
  std::span<const unsigned char> data;
};

constexpr unsigned char kLosAngeles[] = {
#include "los_angeles_zone.inc"
};

// Both are sorted by name. Zones in the first go before the system's, those in the second after.
constexpr std::span<const ZoneEntry> kMemZones;
constexpr ZoneEntry kCriticalZones[] = {{"America/Los_Angeles", kLosAngeles}};

class MemZoneInfoSource : public ZoneInfoSource {
 public:
  // Only refers to the bytes, which must outlive the source. The tables' arrays are static.
  explicit MemZoneInfoSource(std::span<const unsigned char> data) : rest_(data) {}

  size_t Read(void* destination, size_t size) override {
    const std::span<const unsigned char> bytes = Take(size);
    std::ranges::copy(bytes, static_cast<unsigned char*>(destination));
    return bytes.size();
  }

  // Skipping past the end stops at the end and still reports success.
  int Skip(size_t size) override {
    Take(size);
    return 0;
  }

 private:
  // Cuts up to `size` bytes off the front of what is left. With 10 bytes left, a request for 16
  // yields 10, and the next one yields none.
  std::span<const unsigned char> Take(size_t size) {
    const std::span<const unsigned char> bytes = rest_.first(std::min(size, rest_.size()));
    rest_ = rest_.subspan(bytes.size());
    return bytes;
  }

  std::span<const unsigned char> rest_;
};

class CriticalZoneInfoSource final : public MemZoneInfoSource {
 public:
  using MemZoneInfoSource::MemZoneInfoSource;
};

const ZoneEntry* FindZone(std::span<const ZoneEntry> table, std::string_view name) {
  // The binary search needs the table sorted by name. It finds the first name not less than the
  // one sought, so equality must still be checked.
  const auto entry = std::ranges::lower_bound(table, name, {}, &ZoneEntry::name);
  return entry != table.end() && entry->name == name ? &*entry : nullptr;
}

// With MinGW, Abseil's variable is not a weak symbol that could be defined anew.
[[maybe_unused]] const bool installed = [] {
  absl::time_internal::cctz_extension::zone_info_source_factory = CriticalZoneInfoSourceFactory;
  return true;
}();

}  // namespace

std::unique_ptr<ZoneInfoSource> CriticalZoneInfoSourceFactory(
    const std::string& name, const ZoneInfoFactory& default_factory) {
  // The unknown zone is treated as GMT and goes through all the steps below under that name.
  if (name == "Etc/Unknown") return CriticalZoneInfoSourceFactory("Etc/GMT", default_factory);
  if (const ZoneEntry* zone = FindZone(kMemZones, absl::StripPrefix(name, "mem:"))) {
    return std::make_unique<MemZoneInfoSource>(zone->data);
  }
  // The default factory gets the name with any prefix still on it. The "crit:" prefix is removed
  // only for the lookup below.
  if (std::unique_ptr<ZoneInfoSource> source = default_factory(name)) return source;
  const ZoneEntry* zone = FindZone(kCriticalZones, absl::StripPrefix(name, "crit:"));
  if (zone == nullptr) return nullptr;
  // The name is a string_view, which need not end in a null, so it is copied to a string for %s.
  ABSL_RAW_LOG(WARNING, "Falling back to critical %s zoneinfo data",
               std::string(zone->name).c_str());
  return std::make_unique<CriticalZoneInfoSource>(zone->data);
}

}  // namespace base
