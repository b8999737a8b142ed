#include "handler/process_memory.h"

#include <algorithm>

namespace faultbay::handler {
namespace {

std::optional<MEMORY_BASIC_INFORMATION> RegionAt(HANDLE process, uint64_t address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQueryEx(process, reinterpret_cast<void*>(address), &region, sizeof(region)) == 0) {
    return std::nullopt;
  }
  return region;
}

uint64_t EndOf(const MEMORY_BASIC_INFORMATION& region) {
  return reinterpret_cast<uint64_t>(region.BaseAddress) + region.RegionSize;
}

bool IsReadable(const MEMORY_BASIC_INFORMATION& region) {
  return region.State == MEM_COMMIT && (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
}

}  // namespace

std::string ProcessMemory::ReadUpTo(uint64_t address, size_t size) const {
  std::string bytes;
  while (bytes.size() < size) {
    const size_t done = bytes.size();
    const auto region = RegionAt(process_, address);
    if (!region || !IsReadable(*region)) break;
    const size_t count = std::min(size - done, EndOf(*region) - address);
    bytes.resize(done + count);
    if (!ReadInto(address, &bytes[done], count)) {
      bytes.resize(done);
      break;
    }
    address += count;
  }
  return bytes;
}

std::vector<uint64_t> ProcessMemory::ImageAddresses() const {
  std::vector<uint64_t> images;
  for (auto region = RegionAt(process_, 0); region; region = RegionAt(process_, EndOf(*region))) {
    if (region->Type == MEM_IMAGE && region->BaseAddress == region->AllocationBase) {
      images.push_back(reinterpret_cast<uint64_t>(region->BaseAddress));
    }
  }
  return images;
}

bool ProcessMemory::ReadInto(uint64_t address, void* buffer, size_t size) const {
  return ReadProcessMemory(process_, reinterpret_cast<void*>(address), buffer, size, nullptr);
}

}  // namespace faultbay::handler
