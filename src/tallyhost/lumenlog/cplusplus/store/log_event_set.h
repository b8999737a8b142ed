#pragma once

#include <string>
#include <vector>

#include "wireless/torvik/lumen/lumenlog/proto/clientanalytics.pb.h"

namespace lumenlog {

using ::wireless_torvik_lumen_lumenlog::LogEvent;

// The events of one upload, oldest first. A snapshot: the store keeps its own.
class LogEventSet {
 public:
  virtual ~LogEventSet() = default;

  virtual const std::vector<LogEvent>& log_events() const = 0;
  // Events that the store holds in their binary encoding.
  virtual const std::vector<std::string>& serialized_log_events() const = 0;
};

}  // namespace lumenlog
