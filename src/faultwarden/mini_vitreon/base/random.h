#pragma once

#include <cstdint>

#include "mini_vitreon/base/span.h"

namespace base {

// Fills `bytes` from the system's secure generator, whose failure stops the process.
void RandBytes(span<uint8_t> bytes);

// Draws uniformly from `min` to `max`, both included. Requires min <= max.
int RandomIntInRange(int min, int max);

}  // namespace base
