/*
 * Pairs events with their store ids by position, and ends the process if the two vectors differ in
 * length.
 */
#include "lumenlog/cplusplus/store/in_memory_log_event_set.h"

#include <utility>

#include "absl/log/check.h"

namespace lumenlog {

InMemoryLogEventSet::InMemoryLogEventSet(std::vector<LogEvent> log_events,
                                         std::vector<uint32_t> ids) {
  // Compared before the moves, which empty both parameters.
  CHECK(log_events.size() == ids.size()) << "The size of log_event does not march the size of ids";
  log_events_ = std::move(log_events);
  ids_ = std::move(ids);
}

}  // namespace lumenlog
