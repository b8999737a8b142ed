/*
 * Links annotations into the process-wide list without a lock. A text is written to its buffer
 * before SetValueSize publishes its size and, the first time, its record.
 */
#include "faultbay/client/annotation_list.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "faultbay/client/faultbay_info.h"

namespace faultbay {

void AnnotationRecord::SetValueSize(uint32_t size) {
  value_size = size;

  const std::atomic_ref first(ProcessAnnotationList::GetOrCreate()->head.link);
  const std::atomic_ref own_link(link);
  AnnotationRecord* successor = first.load();
  AnnotationRecord* unlinked = nullptr;
  // A linked record's link is never null, as the oldest one points to `tail`. The link is set
  // before `first` names this record, so a walker never meets a gap.
  if (!own_link.compare_exchange_strong(unlinked, successor)) return;
  while (!first.compare_exchange_weak(successor, this)) own_link.store(successor);
}

void TextAnnotation::Set(std::string_view text) {
  const size_t size = text.copy(buffer, kCapacity);
  std::fill(buffer + size, std::end(buffer), '\0');
  record.SetValueSize(static_cast<uint32_t>(size));
}

ProcessAnnotationList* ProcessAnnotationList::GetOrCreate() {
  const std::atomic_ref list(FaultbayInfo::ProcessRecord()->annotation_list);
  if (list.load() == nullptr) list.store(new ProcessAnnotationList);
  return list.load();
}

}  // namespace faultbay
