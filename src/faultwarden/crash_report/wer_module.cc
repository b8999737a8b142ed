#include "crash_report/wer_module.h"

#include <algorithm>
#include <cstdint>

#include "faultbay/util/win/exception_information.h"
#include "faultbay/util/win/scoped_handle.h"

namespace crash_reporter {
namespace {

using faultbay::ScopedKernelHANDLE;
using faultbay::WerRegistrationRecord;

bool Qualifies(std::span<const DWORD> codes, const WerExceptionInformation& information) {
  return information.size > offsetof(WerExceptionInformation, is_fatal) && information.is_fatal &&
         (codes.empty() || std::ranges::count(codes, information.exception.ExceptionCode) > 0);
}

ScopedKernelHANDLE DuplicateEvent(HANDLE process, HANDLE event) {
  HANDLE copy = nullptr;
  // To DuplicateHandle, INVALID_HANDLE_VALUE would mean the process itself.
  if (event == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(process, event, GetCurrentProcess(), &copy, SYNCHRONIZE | EVENT_MODIFY_STATE,
                       /*bInheritHandle=*/FALSE, 0)) {
    return {};
  }
  return ScopedKernelHANDLE(copy);
}

template <typename T>
bool WriteInto(HANDLE process, void* address, const T& value) {
  return WriteProcessMemory(process, address, &value, sizeof(value), nullptr);
}

// Leaves the exception in the crashed process, where its handler looks for a requested dump.
bool WriteException(const void* context, const WerRegistrationRecord& record,
                    const WerExceptionInformation& information) {
  const faultbay::ExceptionInformationBlock block = {
      .exception_pointers =
          reinterpret_cast<uintptr_t>(context) + offsetof(WerRegistrationRecord, pointers),
      .thread_id = GetThreadId(information.thread)};
  const HANDLE process = information.process;
  return WriteInto(process, reinterpret_cast<void*>(record.information_address), block) &&
         WriteInto(process, record.pointers.ExceptionRecord, information.exception) &&
         WriteInto(process, record.pointers.ContextRecord, information.context);
}

}  // namespace

bool ClaimOutOfProcessException(std::span<const DWORD> codes, const void* context,
                                const WerExceptionInformation& information,
                                const HandlerPatience& patience) {
  if (context == nullptr || !Qualifies(codes, information)) return false;

  WerRegistrationRecord record = {};
  if (!ReadProcessMemory(information.process, context, &record, sizeof(record), nullptr) ||
      record.version != WerRegistrationRecord::kVersion) {
    return false;
  }
  const auto request = DuplicateEvent(information.process, record.dump_request_event);
  const auto completed = DuplicateEvent(information.process, record.dump_completed_event);
  if (!request.is_valid() || !completed.is_valid()) return false;

  const auto dump_completes = [&](DWORD timeout_ms) {
    return WaitForSingleObject(completed.get(), timeout_ms) == WAIT_OBJECT_0;
  };
  if (record.dump_in_progress == 1 && !dump_completes(patience.running_dump_ms)) return false;
  if (!WriteException(context, record, information) || !SetEvent(request.get()) ||
      !dump_completes(patience.own_dump_ms)) {
    return false;
  }
  TerminateProcess(information.process, information.exception.ExceptionCode);
  return true;
}

}  // namespace crash_reporter
