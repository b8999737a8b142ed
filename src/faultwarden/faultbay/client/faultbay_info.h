#pragma once

#include <cstddef>
#include <cstdint>

namespace faultbay {

struct ProcessAnnotationList;
struct SimpleAnnotationTable;
struct TSimpleAddressRangeBag;

// The root of everything that the handler adds to a dump. It fills a section of its own, which is
// how the handler finds it from outside. It owns nothing: whoever stores an address here keeps the
// storage alive until they clear it again. Writers must exclude each other.
struct FaultbayInfo {
  static constexpr char kSectionName[] = "FBAYinfo";
  static constexpr uint32_t kSignature = 0x46426179;  // 'FBay'
  static constexpr uint32_t kVersion = 1;

  // The record of this module. Never null.
  static FaultbayInfo* ProcessRecord();

  uint32_t signature = kSignature;
  uint32_t size = sizeof(FaultbayInfo);
  uint32_t version = kVersion;
  uint32_t reserved_1[3] = {};
  TSimpleAddressRangeBag* extra_memory_ranges = nullptr;
  SimpleAnnotationTable* simple_annotations = nullptr;
  uint64_t reserved_2 = 0;
  ProcessAnnotationList* annotation_list = nullptr;
};

static_assert(sizeof(FaultbayInfo) == 56);
static_assert(offsetof(FaultbayInfo, size) == 4);
static_assert(offsetof(FaultbayInfo, version) == 8);
static_assert(offsetof(FaultbayInfo, extra_memory_ranges) == 24);
static_assert(offsetof(FaultbayInfo, simple_annotations) == 32);
static_assert(offsetof(FaultbayInfo, annotation_list) == 48);

}  // namespace faultbay
