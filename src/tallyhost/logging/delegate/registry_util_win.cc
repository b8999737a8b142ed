/*
 * Reads DWORD values from the Windows registry and turns each kind of failure into its own status
 * code.
 */
#include <windows.h>

#include "absl/base/no_destructor.h"
#include "absl/strings/str_cat.h"
#include "logging/delegate/registry_util.h"
#include "tessel/util/status/status.h"

namespace sablewick::logging::delegate {
namespace {

class RegistryUtilImpl final : public RegistryUtil {
 public:
  absl::StatusOr<uint32_t> ReadDword(const RegistryValueLocation& location) override {
    HKEY key;
    // Without KEY_WOW64_64KEY, a 32-bit process would be redirected to the 32-bit view.
    LSTATUS error = RegOpenKeyExW(reinterpret_cast<HKEY>(location.root), location.subkey.c_str(), 0,
                                  KEY_READ | KEY_WOW64_64KEY, &key);
    if (error != ERROR_SUCCESS) {
      return util::NotFoundError(absl::StrCat("Could not open registry key: ", error));
    }

    DWORD type = REG_NONE;
    uint32_t value = 0;
    // Passes in the room available, so a value longer than four bytes fails the query instead of
    // overrunning.
    DWORD size = sizeof(value);
    error = RegQueryValueExW(key, location.value_name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size);
    // Closed before the checks, so that no return below leaks the key.
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) {
      return util::InvalidArgumentError(absl::StrCat("Error querying registry value: ", error));
    }
    // A short value of another type also fits in four bytes and passes the query.
    if (type != REG_DWORD) {
      return util::FailedPreconditionError(
          absl::StrCat("Registry value type was not DWORD: ", type));
    }
    return value;
  }
};

}  // namespace

RegistryUtil& GetRegistryUtil() {
  static absl::NoDestructor<RegistryUtilImpl> registry;
  return *registry;
}

}  // namespace sablewick::logging::delegate
