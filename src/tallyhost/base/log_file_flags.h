#pragma once

#include <atomic>

namespace base {

// Set at load, when log lines are routed to standard error. No log file is ever written.
extern std::atomic<bool> logs_go_to_stderr;

}  // namespace base
