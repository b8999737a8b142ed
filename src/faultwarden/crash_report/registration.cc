#include "crash_report/registration.h"

#include <memory>
#include <utility>

#include "crash_report/product_directory.h"
#include "crash_report/strict_conversion.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

// Held through a whole registration, and taken before g_crash_handler_mutex.
constinit Mutex g_registration_mutex;

constinit Mutex g_crash_handler_mutex;
// Owned, but left alone at exit, when the process may still crash.
constinit CrashHandler* g_crash_handler = nullptr;

base::FilePath CreateCrashDirectory(const std::wstring& product) {
  const base::FilePath parent = LocalAppDataPath(product.empty() ? kUnknownProduct : product);
  if (parent.empty()) return {};
  const base::FilePath directory = parent.Join(L"faultwarden");
  return CreateDirectoryW(directory) ? directory : base::FilePath();
}

std::unique_ptr<CrashHandler> InitCrashHandler(Registration registration) {
  const std::lock_guard lock(g_crash_handler_mutex);
  if (g_crash_handler != nullptr) {
    LOG_WARNING() << "InitCrashHandler: Crash handler already initialized, will reinitialize.";
  }
  logging::SetLogDestination({logging::kLogToStderr});
  std::unique_ptr<CrashHandler> handler =
      MakeCrashHandler(CreateCrashDirectory(registration.product),
                       StrictWideToUtf8(registration.version).value_or(""),
                       StrictWideToUtf8(registration.product_id).value_or(""),
                       std::move(registration.annotations), std::move(registration.attachments));
  LOG_INFO() << "InitCrashHandler Created instance";
  return handler;
}

// Makes `handler` the process's object, and destroys the earlier one once no export uses it.
void Install(std::unique_ptr<CrashHandler> handler) {
  const std::lock_guard lock(g_crash_handler_mutex);
  delete std::exchange(g_crash_handler, handler.release());
}

}  // namespace

bool Register(Registration registration, const std::function<bool(CrashHandler&)>& connect) {
  const std::lock_guard lock(g_registration_mutex);
  std::unique_ptr<CrashHandler> handler = InitCrashHandler(std::move(registration));
  CrashHandler& connecting = *handler;
  // Only this function changes the pointer, and it runs once at a time.
  if (g_crash_handler == nullptr) Install(std::move(handler));
  const bool connected = connect(connecting);
  if (handler != nullptr) {
    if (connected) {
      Install(std::move(handler));
    } else {
      LOG_WARNING() << "The new registration failed. The earlier one stays in effect, with its "
                       "annotations and memory ranges.";
      // Its destruction reads what the exports write.
      const std::lock_guard crash_handler_lock(g_crash_handler_mutex);
      handler.reset();
    }
  }
  return connected;
}

LockedCrashHandler::LockedCrashHandler(const char* not_initialized_text)
    : lock_(g_crash_handler_mutex), handler_(g_crash_handler) {
  if (handler_ == nullptr) LOG_ERROR() << not_initialized_text;
}

}  // namespace crash_reporter
