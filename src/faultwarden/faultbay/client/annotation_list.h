#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace faultbay {

// The header of one long annotation. Once it has a size it is in the process's list for good, so
// it, its name and its value must live as long as the process.
struct AnnotationRecord {
  static constexpr uint16_t kTypeString = 1;

  // Says how many bytes of the value count, and links the record into the list unless it already
  // is. Different records may be linked from different threads once the list exists.
  void SetValueSize(uint32_t size);

  AnnotationRecord* link = nullptr;
  const char* name = nullptr;
  const void* value = nullptr;
  uint32_t value_size = 0;
  uint16_t type = 0;
  uint16_t padding = 0;
};

// A named text with its own buffer. Declare it `constinit`, with static storage.
struct TextAnnotation {
  static constexpr size_t kCapacity = 16384;

  explicit constexpr TextAnnotation(const char* name)
      : record{.name = name, .value = buffer, .type = AnnotationRecord::kTypeString} {}
  TextAnnotation(const TextAnnotation&) = delete;
  TextAnnotation& operator=(const TextAnnotation&) = delete;

  // Keeps the first kCapacity bytes of `text`, zeroes the rest of the buffer and links the record.
  // Calls for one annotation must exclude each other.
  void Set(std::string_view text);

  AnnotationRecord record;
  char buffer[kCapacity] = {};
};

// The chain of long annotations, newest first, from `head.link` to `tail`. It is well-formed at
// every instant, because the handler walks it while the process runs.
struct ProcessAnnotationList {
  // The list that FaultbayInfo names, which the first call creates. It is never freed. The first
  // call must not overlap another.
  static ProcessAnnotationList* GetOrCreate();

  AnnotationRecord* tail_address = &tail;
  AnnotationRecord head{.link = &tail};
  AnnotationRecord tail;
};

static_assert(sizeof(AnnotationRecord) == 32);
static_assert(offsetof(AnnotationRecord, name) == 8);
static_assert(offsetof(AnnotationRecord, value) == 16);
static_assert(offsetof(AnnotationRecord, value_size) == 24);
static_assert(offsetof(AnnotationRecord, type) == 28);

static_assert(sizeof(TextAnnotation) == 32 + 16384);
static_assert(offsetof(TextAnnotation, buffer) == 32);

static_assert(sizeof(ProcessAnnotationList) == 72);
static_assert(offsetof(ProcessAnnotationList, head) == 8);
static_assert(offsetof(ProcessAnnotationList, tail) == 40);

}  // namespace faultbay
