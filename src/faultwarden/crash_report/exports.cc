// The exports that a host calls besides the registrations.

#include <windows.h>

#include "crash_report/crash_handler.h"
#include "crash_report/export_guard.h"
#include "crash_report/gpu_attributes.h"
#include "crash_report/host_strings.h"
#include "crash_report/registration.h"
#include "crash_report/stderr_redirection.h"
#include "crash_report/strict_conversion.h"
#include "faultbay/client/faultbay_client.h"
#include "faultbay/util/misc/thread_context.h"
#include "faultwarden.h"
#include "mini_vitreon/base/logging.h"

using namespace crash_reporter;

bool register_wer_module(const char* dll_path) {
  return RunExport(__func__, [&] {
    const LockedCrashHandler handler("register_wer_module: Crash handler not initialized.");
    if (!handler) return false;
    const auto path = dll_path == nullptr ? std::nullopt : StrictUtf8ToWide(dll_path);
    if (!path) {
      LOG_ERROR() << "register_wer_module: Invalid dll path";
      return false;
    }
    LOG_INFO() << "register_wer_module: calling WER registration with path: " << dll_path << ".";
    return handler->RegisterWerModule(*path);
  });
}

void update_annotation(const char* key, const char* value) {
  RunExport(__func__, [&] {
    const LockedCrashHandler handler("update_annotation: Crash handler is not initialized.");
    if (!handler) return;
    handler->UpdateAnnotation(NullAsEmpty(key), NullAsEmpty(value));
    LOG_INFO() << "update_annotation: " << AnnotationForLog(NullAsEmpty(key), NullAsEmpty(value));
  });
}

void update_stack_traces(const char* text) {
  RunExport(__func__, [&] {
    const LockedCrashHandler handler("update_stack_traces: Crash handler not initialized.");
    if (!handler) return;
    const std::string_view traces = NullAsEmpty(text);
    handler->UpdateStackTraces(traces);
    LOG_INFO() << "update_stack_traces: updated annotation:" << StackTracesForLog(traces)
               << ". --Length = " << traces.size();
  });
}

void set_gpu_description(const char* description) {
  RunExport(__func__, [&] {
    const LockedCrashHandler handler("set_gpu_description: Crash handler not initialized.");
    if (!handler) return;
    for (const auto& [key, value] : GetGpuAttributes(NullAsEmpty(description))) {
      handler->UpdateAnnotation(key, value);
    }
  });
}

uint32_t get_annotations(char*** keys, char*** values) {
  if (keys != nullptr) *keys = nullptr;
  if (values != nullptr) *values = nullptr;
  if (keys == nullptr || values == nullptr) return 0;
  return RunExport(__func__, [&] {
    const LockedCrashHandler handler("get_annotations: Crash handler is not initialized.");
    return CopyAnnotations(handler ? handler->GetAnnotations() : Annotations(), keys, values);
  });
}

bool add_memory_range(const uint8_t* base, size_t size) {
  return RunExport(__func__, [&] {
    const LockedCrashHandler handler("add_memory_range: Crash handler is not initialized.");
    return handler && handler->AddMemoryRange(base, size);
  });
}

bool remove_memory_range(const uint8_t* base, size_t size) {
  return RunExport(__func__, [&] {
    const LockedCrashHandler handler("remove_memory_range: Crash handler is not initialized.");
    return handler && handler->RemoveMemoryRange(base, size);
  });
}

void get_client_id(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  RunExport(__func__, [&] {
    const LockedCrashHandler handler("get_client_id: Crash handler is not initialized.");
    if (handler) CopyString(buffer, size, handler->GetClientId());
    LOG_INFO() << "get_client_id guid is: " << buffer;
  });
}

void get_ipc_pipe_name(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  RunExport(__func__, [&] {
    const LockedCrashHandler handler("get_ipc_pipe_name: Crash handler is not initialized.");
    if (handler) CopyString(buffer, size, StrictWideToUtf8(handler->GetIpcPipeName()).value_or(""));
    LOG_INFO() << "get_ipc_pipename pipe name is:" << buffer;
  });
}

void get_ipc_pipename(char* buffer) { get_ipc_pipe_name(buffer, MAX_PATH + 1); }

bool dump_status(int32_t* pending, int32_t* uploaded, int32_t* skipped) {
  return RunExport(__func__, [&] {
    const LockedCrashHandler handler("dump_status: Crash handler is not initialized.");
    if (!handler) return false;
    const DatabaseStatsOrFailure result = handler->DumpStatus();
    if (const auto* failure = std::get_if<DatabaseFailure>(&result)) {
      LOG_ERROR() << "dump_status: failed " << failure->code << ": " << failure->message;
      return false;
    }
    const auto& stats = std::get<DatabaseStats>(result);
    if (pending != nullptr) *pending = stats.pending;
    if (uploaded != nullptr) *uploaded = stats.uploaded;
    if (skipped != nullptr) *skipped = stats.skipped;
    return true;
  });
}

void send_simulated_crash_report() {
  RunExport(__func__, [] {
    const LockedCrashHandler handler("send_simulated_crash_report: Crash handler not initialized.");
    if (!handler) return;
    LOG_INFO() << "send_simulated_crash_report: triggering crash dump";
    CONTEXT context;
    faultbay::SnapshotThreadContext(&context);
    faultbay::FaultbayClient::DumpWithoutCrash(context);
  });
}

bool redirect_stderr(const char* product, const char* file_name) {
  return RunExport(__func__, [&] {
    if (file_name != nullptr) return RedirectStderr(NullAsEmpty(product), file_name);
    LOG_ERROR() << "redirect_stderr: null file name";
    return false;
  });
}

void trigger_ud2_crash() {
  LOG_INFO() << "trigger_ud2_crash: calling UD2";
  __builtin_trap();
}

void trigger_debugbreak() {
  LOG_INFO() << "trigger_debugbreak: calling __debugbreak";
  __debugbreak();
}
