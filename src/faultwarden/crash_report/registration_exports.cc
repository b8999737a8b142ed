// The three exports that create the handler object.

#include <algorithm>
#include <span>

#include "crash_report/export_guard.h"
#include "crash_report/host_strings.h"
#include "crash_report/registration.h"
#include "crash_report/strict_conversion.h"
#include "faultwarden.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

constexpr wchar_t kProductId[] = L"Sablewick";

bool HoldsStrings(const wchar_t* const* array, uint32_t count) {
  return count == 0 || (array != nullptr && std::count(array, array + count, nullptr) == 0);
}

Annotations ReadAnnotations(const wchar_t* const* keys, const wchar_t* const* values,
                            uint32_t count) {
  Annotations annotations;
  for (uint32_t i = 0; i < count; ++i) {
    const std::optional<std::string> key = StrictWideToUtf8(keys[i]);
    const std::optional<std::string> value = StrictWideToUtf8(values[i]);
    if (!key || !value) {
      LOG_WARNING() << (key ? "Invalid value string." : "Invalid key string.");
    } else if (key->find('=') != key->npos) {
      // The handler's command line gives a pair as KEY=VALUE, so it would split this key.
      logging::SetLogDestination({logging::kLogToStderr});
      LOG_ERROR() << "register_crash_handler: leaving out the annotation \"" << *key
                  << "\", whose key holds \"=\"";
    } else {
      annotations[*key] = *value;
    }
  }
  return annotations;
}

std::wstring WideOrEmpty(const char* utf8) {
  return StrictUtf8ToWide(NullAsEmpty(utf8)).value_or(L"");
}

// Logs `purpose` and returns the registration of the two exports that take only these names.
Registration ShortRegistration(const char* purpose, const char* product, const char* version) {
  LOG_INFO() << purpose << " product=" << NullAsEmpty(product)
             << " version=" << NullAsEmpty(version) << " product_id=" << kProductId;
  return {WideOrEmpty(product), WideOrEmpty(version), kProductId};
}

}  // namespace
}  // namespace crash_reporter

using namespace crash_reporter;

bool register_crash_handler(const wchar_t* product, const wchar_t* version,
                            const wchar_t* product_id, const wchar_t* handler_path,
                            const wchar_t* const* keys, const wchar_t* const* values,
                            uint32_t count, const wchar_t* const* attachments,
                            uint32_t attachment_count) {
  return RunExport(__func__, [&] {
    if (handler_path == nullptr || !HoldsStrings(keys, count) || !HoldsStrings(values, count) ||
        !HoldsStrings(attachments, attachment_count)) {
      logging::SetLogDestination({logging::kLogToStderr});
      LOG_ERROR() << "register_crash_handler: null handler path, annotation or attachment";
      return false;
    }
    Registration registration = {
        std::wstring(NullAsEmpty(product)), std::wstring(NullAsEmpty(version)),
        std::wstring(NullAsEmpty(product_id)), ReadAnnotations(keys, values, count)};
    for (const wchar_t* path : std::span(attachments, attachment_count)) {
      registration.attachments.emplace_back(path);
    }
    LOG_INFO() << "register_crash_handler Starting handler for product=" << registration.product
               << " version=" << registration.version << " product_id=" << registration.product_id
               << " handler_path=" << handler_path;
    return Register(std::move(registration), [&](CrashHandler& handler) {
      return handler.StartHandlerWithHandlerPath(base::FilePath(handler_path));
    });
  });
}

bool register_crash_handler_with_version(const char* product, const char* version) {
  return RunExport(__func__, [&] {
    return Register(
        ShortRegistration("register_crash_handler_version Starting handler for", product, version),
        &CrashHandler::StartDefaultHandler);
  });
}

bool attach_existing_crash_handler_with_version(const char* pipe_name, const char* product,
                                                const char* version) {
  return RunExport(__func__, [&] {
    return Register(ShortRegistration("attach_existing_crash_handler_version Attaching handler for",
                                      product, version),
                    [&](CrashHandler& handler) {
                      return handler.AttachExistingHandler(WideOrEmpty(pipe_name));
                    });
  });
}
