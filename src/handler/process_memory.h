#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace faultbay::handler {

// Reads another process's memory. Any address and size is safe to ask for.
class ProcessMemory {
 public:
  // The caller keeps `process` open.
  explicit ProcessMemory(HANDLE process) : process_(process) {}

  // Pointers in the result are addresses of the other process.
  template <typename T>
    requires std::is_trivially_copyable_v<T>
  std::optional<T> Read(uint64_t address) const {
    T value;
    if (!ReadInto(address, &value, sizeof(value))) return std::nullopt;
    return value;
  }

  // The same for an address that was itself read from the other process.
  template <typename T>
  std::optional<T> Follow(const T* address) const {
    return Read<T>(reinterpret_cast<uint64_t>(address));
  }

  // Up to `size` bytes, ending where the memory stops being readable.
  std::string ReadUpTo(uint64_t address, size_t size) const;

  // Where programs and libraries are mapped. The kernel says so, not the process's own list of
  // modules, which a crash may have damaged.
  std::vector<uint64_t> ImageAddresses() const;

 private:
  bool ReadInto(uint64_t address, void* buffer, size_t size) const;

  HANDLE process_;
};

}  // namespace faultbay::handler
