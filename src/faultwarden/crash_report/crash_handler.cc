#include "crash_report/crash_handler.h"

#include <mutex>

#include "crash_report/mutex.h"
#include "faultbay/client/annotation_list.h"
#include "faultbay/client/faultbay_info.h"
#include "mini_vitreon/base/escape_for_log.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

constexpr char kPanicMessageKey[] = "panic_message";
constexpr char kTooLarge[] = " bytes) is too large to store in annotation, will be truncated.";

constinit Mutex g_panic_message_mutex;
constinit faultbay::TextAnnotation g_panic_message(kPanicMessageKey);

using faultbay::SimpleAnnotationTable;

// `stored`, the start of `given`, for a log line.
std::string ForLog(std::string_view stored, std::string_view given) {
  std::string text = base::EscapeForLog(stored);
  if (stored.size() < given.size()) text += "[cut from " + std::to_string(given.size()) + " bytes]";
  return text;
}

void UpdatePanicMessage(std::string_view message) {
  if (message.size() > faultbay::TextAnnotation::kCapacity) {
    LOG_WARNING() << "The panic message annotation(" << message.size() << kTooLarge;
  }
  const std::lock_guard lock(g_panic_message_mutex);
  g_panic_message.Set(message);
}

}  // namespace

void CrashHandler::UpdateAnnotation(std::string_view key, std::string_view value) {
  if (key == kPanicMessageKey) return UpdatePanicMessage(value);
  if (value.size() > SimpleAnnotationTable::kFieldSize) {
    LOG_WARNING() << "The " << ForLog(SimpleAnnotationTable::Fit(key), key) << " annotation value("
                  << value.size() << kTooLarge;
  }
  SimpleAnnotationTable* const table = SimpleAnnotationStorage();
  table->Store(key, value);
  faultbay::FaultbayInfo::ProcessRecord()->simple_annotations = table;
}

std::string AnnotationForLog(std::string_view key, std::string_view value) {
  if (key == kPanicMessageKey) {
    return ForLog(key, key) + " = " +
           ForLog(value.substr(0, faultbay::TextAnnotation::kCapacity), value);
  }
  return ForLog(SimpleAnnotationTable::Fit(key), key) + " = " +
         ForLog(SimpleAnnotationTable::Fit(value), value);
}

std::string_view StoredStackTraces(std::string_view text) {
  return text.substr(0, text.find('\0')).substr(0, faultbay::TextAnnotation::kCapacity);
}

std::string StackTracesForLog(std::string_view text) {
  return ForLog(StoredStackTraces(text), text);
}

}  // namespace crash_reporter
