#pragma once

#include <cstdint>

namespace util {

// A place in the source. The file text is referred to, never copied, so it must outlive every use.
// A default-constructed location stands for no place at all.
struct SourceLocation {
  // As a default argument, gives the place of the call.
  static constexpr SourceLocation Current(const char* file = __builtin_FILE(),
                                          uint32_t line = __builtin_LINE()) {
    return {file, line};
  }

  const char* file = "";
  uint32_t line = 0;
};

}  // namespace util
