#pragma once

#include <cstdint>
#include <string>

#include "absl/status/statusor.h"

namespace sablewick::logging::delegate {

// The value of HKEY_LOCAL_MACHINE, for code that does not include windows.h.
inline constexpr intptr_t kLocalMachineKey = static_cast<int32_t>(0x80000002);

struct RegistryValueLocation {
  intptr_t root;  // An HKEY.
  std::wstring subkey;
  std::wstring value_name;
};

class RegistryUtil {
 public:
  virtual ~RegistryUtil() = default;

  // Reads a REG_DWORD from the 64-bit view. Fails with NOT_FOUND if the key cannot be opened,
  // INVALID_ARGUMENT if the value is missing or too long, and FAILED_PRECONDITION for another type.
  virtual absl::StatusOr<uint32_t> ReadDword(const RegistryValueLocation& location) = 0;
};

// The Windows registry. Thread-safe and never destroyed.
RegistryUtil& GetRegistryUtil();

}  // namespace sablewick::logging::delegate
