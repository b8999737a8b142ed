#include "handler/unlisted_dumps.h"

#include "handler/minidump_check.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {

void UnlistedDumps::Find(Clock::time_point now) {
  if (database_.Tidy() != OperationStatus::kNoError) LOG_ERROR() << "could not tidy the database";
  found_.clear();
  if (database_.FindUnlistedDumps(&found_) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not look for dumps without a record";
  }
  due_ = now + kWritersGrace;
}

std::optional<UnlistedDumps::Clock::time_point> UnlistedDumps::due() const {
  if (found_.empty()) return std::nullopt;
  return due_;
}

bool UnlistedDumps::SettleIfDue(Clock::time_point now) {
  if (found_.empty() || now < due_) return false;
  if (database_.SettleUnlistedDumps(found_, IsWholeMinidump) != OperationStatus::kNoError) {
    LOG_ERROR() << "could not file the dumps without a record";
  }
  found_.clear();
  return true;
}

}  // namespace faultbay::handler
