#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumenlog/cplusplus/store/log_event_set.h"

namespace lumenlog {

// A batch of an InMemoryLogStore.
class InMemoryLogEventSet : public LogEventSet {
 public:
  // `ids` holds the store's id of each event.
  InMemoryLogEventSet(std::vector<LogEvent> log_events, std::vector<uint32_t> ids);

  const std::vector<LogEvent>& log_events() const override { return log_events_; }
  // Always empty.
  const std::vector<std::string>& serialized_log_events() const override {
    return serialized_log_events_;
  }
  const std::vector<uint32_t>& ids() const { return ids_; }

 private:
  std::vector<LogEvent> log_events_;
  std::vector<uint32_t> ids_;
  std::vector<std::string> serialized_log_events_;
};

}  // namespace lumenlog
