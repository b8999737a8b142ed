#include "crash_report/host_strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mini_vitreon/base/logging.h"

namespace crash_reporter {

void CopyString(char* buffer, size_t size, std::string_view text) {
  if (size <= text.size()) {
    LOG_ERROR() << "Truncating string: bufsize expected=" << text.size() + 1 << " got=" << size;
  }
  buffer[text.copy(buffer, size - 1)] = '\0';
}

uint32_t CopyAnnotations(const Annotations& annotations, char*** keys, char*** values,
                         const HostHeap& heap) {
  const size_t count = annotations.size();
  std::vector<std::unique_ptr<void, decltype(heap.free)>> blocks;
  blocks.reserve(2 + 2 * count);
  const auto allocate = [&](size_t size) {
    return blocks.emplace_back(heap.allocate(size), heap.free).get();
  };
  const auto duplicate = [&](const std::string& text) {
    char* const copy = static_cast<char*>(allocate(text.size() + 1));
    if (copy != nullptr) CopyString(copy, text.size() + 1, text);
    return copy;
  };

  char** const key_array = static_cast<char**>(allocate(count * sizeof(char*)));
  char** const value_array = static_cast<char**>(allocate(count * sizeof(char*)));
  if (key_array != nullptr && value_array != nullptr) {
    for (size_t i = 0; const auto& [key, value] : annotations) {
      key_array[i] = duplicate(key);
      value_array[i++] = duplicate(value);
    }
  }
  if (std::ranges::any_of(blocks, [](const auto& block) { return block == nullptr; })) {
    LOG_ERROR() << "get_annotations: out of memory";
    return 0;
  }

  for (auto& block : blocks) block.release();
  *keys = key_array;
  *values = value_array;
  return count;
}

}  // namespace crash_reporter
