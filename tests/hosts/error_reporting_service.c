// Does for one crashed process what Windows Error Reporting does: loads the registered module and
// offers it the crash. Prints whether it was claimed, and the callback's result.
//
//   error_reporting_service MODULE PROCESS_ID THREAD_ID RECORD EXCEPTION CONTEXT
//
// The last three are addresses in the crashed process.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

// WER_RUNTIME_EXCEPTION_INFORMATION, which MinGW's headers cannot declare.
typedef struct {
  DWORD size;
  HANDLE process;
  HANDLE thread;
  EXCEPTION_RECORD exception;
  CONTEXT context;
  const wchar_t* report_id;
  BOOL is_fatal;
  DWORD reserved;
} Crash;

typedef HRESULT WINAPI Callback(void* record, const Crash* crash, BOOL* claimed,
                                wchar_t* event_name, DWORD* name_size, DWORD* signature_count);

static void* Address(const char* text) { return (void*)strtoull(text, NULL, 10); }

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  Callback* callback =
      (Callback*)(void*)GetProcAddress(LoadLibraryA(argv[1]), "OutOfProcessExceptionEventCallback");
  Crash crash = {.size = sizeof(crash),
                 .process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, atol(argv[2])),
                 .thread = OpenThread(THREAD_ALL_ACCESS, FALSE, atol(argv[3])),
                 .is_fatal = TRUE};
  if (callback == NULL ||
      !ReadProcessMemory(crash.process, Address(argv[5]), &crash.exception, sizeof(crash.exception),
                         NULL) ||
      !ReadProcessMemory(crash.process, Address(argv[6]), &crash.context, sizeof(crash.context),
                         NULL)) {
    return 1;
  }

  BOOL claimed = FALSE;
  wchar_t event_name[MAX_PATH];
  DWORD name_size = MAX_PATH, signature_count = 0;
  const HRESULT result =
      callback(Address(argv[4]), &crash, &claimed, event_name, &name_size, &signature_count);
  printf("claimed=%d result=%lx\n", claimed, (unsigned long)result);
  return 0;
}
