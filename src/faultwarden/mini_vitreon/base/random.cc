#include "mini_vitreon/base/random.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "mini_vitreon/base/logging.h"

// RtlGenRandom, under the name that advapi32.dll exports.
extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG size);

namespace base {

void RandBytes(span<uint8_t> bytes) {
  while (!bytes.empty()) {
    const ULONG size = std::min<size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
    const bool success = SystemFunction036(bytes.data(), size);
    CHECK(success);
    bytes = bytes.subspan(size);
  }
}

int RandomIntInRange(int min, int max) {
  constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
  const uint64_t range = int64_t{max} - min + 1;
  // Numbers beyond the last whole multiple of the range would favor the low results.
  const uint64_t fair_count = kLargest - kLargest % range;
  uint64_t number;
  do {
    RandBytes({reinterpret_cast<uint8_t*>(&number), sizeof(number)});
  } while (number >= fair_count);
  return static_cast<int>(min + static_cast<int64_t>(number % range));
}

}  // namespace base
