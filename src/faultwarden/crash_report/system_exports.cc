// The exports that Windows calls: the loader's, and those of Windows Error Reporting.

#include <windows.h>

#include "crash_report/wer_module.h"
#include "faultwarden.h"

using crash_reporter::WerExceptionInformation;

extern "C" {

FAULTWARDEN_API BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

// Once the crash is claimed its process is gone, and E_FAIL keeps the service from going on.
FAULTWARDEN_API HRESULT WINAPI OutOfProcessExceptionEventCallback(
    void* context, const WerExceptionInformation* information, BOOL* claimed,
    wchar_t* /*event_name*/, DWORD* /*event_name_size*/, DWORD* /*signature_count*/) {
  *claimed = crash_reporter::ClaimOutOfProcessException({}, context, *information);
  return *claimed ? E_FAIL : S_OK;
}

FAULTWARDEN_API HRESULT WINAPI OutOfProcessExceptionEventSignatureCallback(
    void*, const WerExceptionInformation*, DWORD, wchar_t*, DWORD*, wchar_t*, DWORD*) {
  return E_FAIL;
}

FAULTWARDEN_API HRESULT WINAPI OutOfProcessExceptionEventDebuggerLaunchCallback(
    void*, const WerExceptionInformation*, BOOL*, wchar_t*, DWORD*, BOOL*) {
  return E_FAIL;
}

}  // extern "C"
