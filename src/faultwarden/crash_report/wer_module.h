#pragma once

// What this library does inside the process of Windows Error Reporting, for a crash that its own
// crash paths have missed. It keeps no state and logs nothing.

#include <windows.h>

#include <cstddef>
#include <span>

namespace crash_reporter {

// The service's WER_RUNTIME_EXCEPTION_INFORMATION. MinGW's werapi.h does not compile.
struct WerExceptionInformation {
  DWORD size;
  HANDLE process;
  HANDLE thread;
  EXCEPTION_RECORD exception;
  CONTEXT context;
  const wchar_t* report_id;
  // Older systems end the record before this.
  BOOL is_fatal;
};

static_assert(offsetof(WerExceptionInformation, process) == 8);
static_assert(offsetof(WerExceptionInformation, thread) == 16);
static_assert(offsetof(WerExceptionInformation, exception) == 24);
static_assert(offsetof(WerExceptionInformation, context) == 176);
static_assert(offsetof(WerExceptionInformation, is_fatal) == 1416);

// How long the crash handler is waited for.
struct HandlerPatience {
  DWORD running_dump_ms = 1'000;
  DWORD own_dump_ms = 10'000;
};

// Has the crashed process's handler write a dump, and then ends that process with the exception
// code. `context` is the address of its WerRegistrationRecord. Only fatal exceptions qualify, and
// of those only `codes`, unless that is empty. False leaves the crash to the service.
bool ClaimOutOfProcessException(std::span<const DWORD> codes, const void* context,
                                const WerExceptionInformation& information,
                                const HandlerPatience& patience = {});

}  // namespace crash_reporter
