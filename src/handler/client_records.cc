#include "handler/client_records.h"

#include <algorithm>
#include <cstring>

#include "faultbay/client/annotation_list.h"
#include "faultbay/client/faultbay_info.h"
#include "faultbay/client/simple_annotation_table.h"
#include "faultbay/util/win/exception_information.h"

namespace faultbay::handler {
namespace {

constexpr int kMaxSections = 96;
constexpr int kMaxTextAnnotations = 256;
constexpr size_t kMaxNameSize = 255;

std::optional<uint64_t> FindInfoSection(const ProcessMemory& memory, uint64_t image) {
  const auto dos = memory.Read<IMAGE_DOS_HEADER>(image);
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
  const uint64_t headers_address = image + dos->e_lfanew;
  const auto headers = memory.Read<IMAGE_NT_HEADERS64>(headers_address);
  if (!headers || headers->Signature != IMAGE_NT_SIGNATURE) return std::nullopt;

  const uint64_t table = headers_address + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                         headers->FileHeader.SizeOfOptionalHeader;
  const int count = std::min<int>(headers->FileHeader.NumberOfSections, kMaxSections);
  for (int i = 0; i < count; ++i) {
    const auto section =
        memory.Read<IMAGE_SECTION_HEADER>(table + i * sizeof(IMAGE_SECTION_HEADER));
    if (!section) break;
    if (std::memcmp(section->Name, FaultbayInfo::kSectionName, sizeof(section->Name)) == 0) {
      return image + section->VirtualAddress;
    }
  }
  return std::nullopt;
}

std::optional<FaultbayInfo> ReadInfo(const ProcessMemory& memory, uint64_t image) {
  const std::optional<uint64_t> address = FindInfoSection(memory, image);
  if (!address) return std::nullopt;
  const auto info = memory.Read<FaultbayInfo>(*address);
  if (!info || info->signature != FaultbayInfo::kSignature ||
      info->version != FaultbayInfo::kVersion || info->size < sizeof(FaultbayInfo)) {
    return std::nullopt;
  }
  return info;
}

void AddText(const ProcessMemory& memory, const AnnotationRecord& record, Annotations& texts) {
  if (record.type != AnnotationRecord::kTypeString) return;
  const std::string name =
      memory.ReadUpTo(reinterpret_cast<uint64_t>(record.name), kMaxNameSize).c_str();
  const std::string value =
      memory.ReadUpTo(reinterpret_cast<uint64_t>(record.value),
                      std::min<size_t>(record.value_size, TextAnnotation::kCapacity));
  if (!name.empty() && !value.empty()) texts.emplace(name, value);
}

Annotations ReadTexts(const ProcessMemory& memory, const ProcessAnnotationList* address) {
  Annotations texts;
  const auto list = memory.Follow(address);
  if (!list) return texts;
  // The tail has no type and a null link, so it adds nothing and ends the walk.
  const AnnotationRecord* next = list->head.link;
  for (int i = 0; i < kMaxTextAnnotations; ++i) {
    const auto record = memory.Follow(next);
    if (!record) break;
    AddText(memory, *record, texts);
    next = record->link;
  }
  return texts;
}

// The smallest go first, so that one with an absurd size cannot crowd out the others.
void CaptureRanges(const ProcessMemory& memory, std::vector<CapturedRange>& ranges) {
  std::ranges::stable_sort(ranges, {}, [](const CapturedRange& r) { return r.registered.size; });
  size_t budget = kMemoryRangeBudget;
  for (auto& [registered, bytes] : ranges) {
    bytes = memory.ReadUpTo(registered.base, std::min(registered.size, budget));
    budget -= bytes.size();
  }
}

}  // namespace

ClientRecords ReadClientRecords(const ProcessMemory& memory) {
  ClientRecords records;
  for (const uint64_t image : memory.ImageAddresses()) {
    const std::optional<FaultbayInfo> info = ReadInfo(memory, image);
    if (!info) continue;
    records.annotations.merge(ReadTexts(memory, info->annotation_list));
    if (const auto table = memory.Follow(info->simple_annotations)) {
      records.annotations.merge(table->ToMap());
    }
    if (const auto bag = memory.Follow(info->extra_memory_ranges)) {
      for (const CheckedRange& range : bag->entries) {
        if (range.size != 0) records.ranges.push_back({range, {}});
      }
    }
  }
  CaptureRanges(memory, records.ranges);
  return records;
}

std::optional<ClientException> ReadClientException(const ProcessMemory& memory, uint64_t address) {
  const auto block = memory.Read<ExceptionInformationBlock>(address);
  if (!block) return std::nullopt;
  const auto pointers = memory.Read<EXCEPTION_POINTERS>(block->exception_pointers);
  if (!pointers) return std::nullopt;
  auto record = memory.Follow(pointers->ExceptionRecord);
  auto context = memory.Follow(pointers->ContextRecord);
  if (!record || !context) return std::nullopt;

  // The dump writer believes these fields, and would read beyond our copies.
  record->ExceptionRecord = nullptr;
  record->NumberParameters =
      std::min<DWORD>(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
  context->ContextFlags &= CONTEXT_ALL;
  return ClientException{block->thread_id, *record, *context};
}

}  // namespace faultbay::handler
