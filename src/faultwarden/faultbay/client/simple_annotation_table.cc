#include "faultbay/client/simple_annotation_table.h"

#include <algorithm>
#include <iterator>

namespace faultbay {
namespace {

using Field = char[SimpleAnnotationTable::kFieldSize];

std::string_view Read(const Field& field) {
  return SimpleAnnotationTable::Fit({field, sizeof(Field)});
}

void Write(std::string_view text, Field& field) {
  field[SimpleAnnotationTable::Fit(text).copy(field, sizeof(Field))] = 0;
}

}  // namespace

std::string_view SimpleAnnotationTable::Fit(std::string_view text) {
  text = text.substr(0, kFieldSize - 1);
  return text.substr(0, text.find('\0'));
}

void SimpleAnnotationTable::Store(std::string_view key, std::string_view value) {
  key = Fit(key);
  if (key.empty()) return;

  const auto key_of = [](const Entry& entry) { return Read(entry.key); };
  Entry* entry = std::ranges::find(entries, key, key_of);
  if (entry == std::end(entries)) {
    entry = std::ranges::find(entries, std::string_view(), key_of);
    if (entry == std::end(entries)) return;
    Write(key, entry->key);
  }
  Write(value, entry->value);
}

std::map<std::string, std::string> SimpleAnnotationTable::ToMap() const {
  std::map<std::string, std::string> pairs;
  for (const Entry& entry : entries) {
    if (entry.key[0] != '\0') pairs[std::string(Read(entry.key))] = Read(entry.value);
  }
  return pairs;
}

}  // namespace faultbay
