#pragma once

// Strings on their way from and to the host.

#include <objbase.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crash_report/annotations.h"

namespace crash_reporter {

template <typename Char>
std::basic_string_view<Char> NullAsEmpty(const Char* text) {
  return text == nullptr ? std::basic_string_view<Char>() : text;
}

// Copies as much of `text` as fits, and a NUL, into the `size` bytes at `buffer`. Logs a cut.
// Requires size > 0.
void CopyString(char* buffer, size_t size, std::string_view text);

// The heap that the host frees our results to.
struct HostHeap {
  decltype(&CoTaskMemAlloc) allocate = CoTaskMemAlloc;
  decltype(&CoTaskMemFree) free = CoTaskMemFree;
};

// Hands the host an array of keys and one of values, and returns their length. If memory runs out,
// it frees what it has allocated, leaves the outputs alone and returns 0.
uint32_t CopyAnnotations(const Annotations& annotations, char*** keys, char*** values,
                         const HostHeap& heap = {});

}  // namespace crash_reporter
