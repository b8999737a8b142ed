#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// Reads a decimal number with an optional sign. Returns false for leading whitespace, trailing
// text, no digits, overflow or a value below zero. `value` is set all the same: to the digits
// read, to the largest size on overflow, and to 0 for a negative number.
bool ParseSize(std::string_view text, size_t* value);

}  // namespace base
