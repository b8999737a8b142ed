#pragma once

// The process's one crash handler object. A registration replaces it; nothing else destroys it.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "crash_report/crash_handler.h"
#include "crash_report/mutex.h"

namespace crash_reporter {

struct Registration {
  std::wstring product;
  std::wstring version;
  std::wstring product_id;
  Annotations annotations = {};
  std::vector<base::FilePath> attachments = {};
};

// Turns the log on, makes a new handler object and returns what `connect` makes of it. The new
// object replaces the process's once `connect` has succeeded; until then, and for good if it fails,
// other threads use the earlier one. If there is none, they use the new one from the start.
// Another registration waits.
bool Register(Registration registration, const std::function<bool(CrashHandler&)>& connect);

// Exclusive use of the handler object, for as long as this lives.
class LockedCrashHandler {
 public:
  // Logs `not_initialized_text` if no registration has been made.
  explicit LockedCrashHandler(const char* not_initialized_text);

  explicit operator bool() const { return handler_ != nullptr; }
  CrashHandler* operator->() const { return handler_; }

 private:
  std::lock_guard<Mutex> lock_;
  CrashHandler* handler_;
};

}  // namespace crash_reporter
