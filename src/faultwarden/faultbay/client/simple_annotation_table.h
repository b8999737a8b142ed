#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace faultbay {

// Short key/value annotations in one flat block, which the handler reads from outside.
// Thread-compatible.
struct SimpleAnnotationTable {
  static constexpr size_t kEntryCount = 64;
  static constexpr size_t kFieldSize = 256;  // With the terminator.

  // In use unless the key is empty.
  struct Entry {
    char key[kFieldSize];
    char value[kFieldSize];
  };

  // What a key or value field keeps of `text`: the bytes before its first NUL, at most 255 of them.
  static std::string_view Fit(std::string_view text);

  // Sets `key` to `value`, each cut as Fit cuts it. Does nothing for an empty key, or for a new key
  // when the table is full.
  void Store(std::string_view key, std::string_view value);

  // The entries in use. Safe on a damaged table, whose fields may lack their terminators.
  std::map<std::string, std::string> ToMap() const;

  Entry entries[kEntryCount] = {};
};

static_assert(sizeof(SimpleAnnotationTable) == 32768);
static_assert(offsetof(SimpleAnnotationTable::Entry, value) == 256);

}  // namespace faultbay
