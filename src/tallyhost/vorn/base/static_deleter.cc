#include "vorn/base/static_deleter.h"

#include <cstdlib>

#include "vorn/port/platform.h"

namespace vorn::base {
namespace {

constinit std::atomic<StaticDeleterDeleter*> registry = nullptr;

}  // namespace

ReferentPtr<StaticDeleterDeleter> StaticDeleterDeleter::GetInstance() {
  StaticDeleterDeleter* existing = registry.load(std::memory_order_acquire);
  if (existing != nullptr) return ReferentPtr(existing);
  ReferentPtr created(new StaticDeleterDeleter);
  if (!registry.compare_exchange_strong(existing, created.get())) return ReferentPtr(existing);
  created->process_reference_ = created;
  std::atexit(AtExit);
  return created;
}

StaticDeleterDeleter::~StaticDeleterDeleter() {
  StaticDeleterDeleter* self = this;
  registry.compare_exchange_strong(self, nullptr);
  while (!deleters_.empty()) deleters_.pop_back();
}

void StaticDeleterDeleter::AtExit() {
  if (port::OtherThreadsWereEnded()) return;
  const ReferentPtr dropped = std::move(registry.load()->process_reference_);
}

}  // namespace vorn::base
