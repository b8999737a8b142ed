// A host of faultwarden.dll that runs the commands on standard input, one a line, and answers each
// with one line. The words of a command are UTF-8, separated by tabs. It also watches and ends
// other processes, since only a Windows program sees all 32 bits of an exit code.
// tests/support/crash_host.py drives it.
#include <windows.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "faultwarden.h"

enum { kMaxWords = 32, kMaxLine = 1 << 16 };

static wchar_t* Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
  wchar_t* wide = calloc(size, sizeof(wchar_t));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, size);
  return wide;
}

static unsigned long long Number(const char* text) { return strtoull(text, NULL, 0); }

static HANDLE Handle(const char* text) { return (HANDLE)Number(text); }

static void Say(unsigned long long number) { printf("%llu ", number); }

static void EndLine(void) {
  printf("\n");
  fflush(stdout);
}

static void WriteToNull(void) {
  volatile int* volatile null = NULL;
  *null = 1;
}

static LONG WINAPI SwallowException(EXCEPTION_POINTERS* pointers) {
  (void)pointers;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Only a handler that is first in line sees this one.
static void ReportCorruptHeap(void) {
  AddVectoredExceptionHandler(0, SwallowException);
  RaiseException(0xC0000374, 0, 0, NULL);
}

// The frames are large, so the stack probe faults while there is still room. Wine cannot deliver an
// exception in the few kilobytes that small frames leave.
static void OverflowStack(void) {
  static void (*volatile recurse)(void) = OverflowStack;
  volatile char frame[300000] = {0};
  recurse();
  frame[0] = frame[1];
}

static volatile LONG threads_ready;

static DWORD WINAPI CrashTogether(void* unused) {
  (void)unused;
  InterlockedIncrement(&threads_ready);
  while (threads_ready < 2) SwitchToThread();
  WriteToNull();
  return 0;
}

static void CrashTwoThreads(void) {
  CreateThread(NULL, 0, CrashTogether, NULL, 0, NULL);
  CrashTogether(NULL);
}

static DWORD WINAPI HoldLocks(void* holding) {
  _lock_file(stderr);
  HeapLock(GetProcessHeap());
  HeapLock((HANDLE)_get_heap_handle());
  SetEvent(holding);
  Sleep(INFINITE);
  return 0;
}

static void CrashWithHeapAndLogLocked(void) {
  const HANDLE holding = CreateEventW(NULL, FALSE, FALSE, NULL);
  CreateThread(NULL, 0, HoldLocks, holding, 0, NULL);
  WaitForSingleObject(holding, INFINITE);
  WriteToNull();
}

static void Crash(const char* name) {
  const struct {
    const char* name;
    void (*crash)(void);
  } ways[] = {
      {"null", WriteToNull},
      {"abort", abort},
      {"ud2", trigger_ud2_crash},
      {"breakpoint", trigger_debugbreak},
      {"heap", ReportCorruptHeap},
      {"stack", OverflowStack},
      {"two_threads", CrashTwoThreads},
      {"locked", CrashWithHeapAndLogLocked},
  };
  for (size_t i = 0; i < ARRAYSIZE(ways); ++i) {
    if (strcmp(name, ways[i].name) == 0) ways[i].crash();
  }
  exit(2);
}

// The system tells the error-reporting service where the library's registration record is. We find
// it by the pointer at offset 29, which leads to offset 45 of the same record.
static const char* FindRegistrationRecord(void) {
  const char* image = (const char*)GetModuleHandleW(L"faultwarden.dll");
  const IMAGE_NT_HEADERS* headers = (const void*)(image + ((IMAGE_DOS_HEADER*)image)->e_lfanew);
  const char* end = image + headers->OptionalHeader.SizeOfImage;
  for (const char* record = image; record + 1440 <= end; record += 16) {
    const char* exception = record + 45;
    if (memcmp(record + 29, &exception, sizeof(exception)) == 0) return record;
  }
  return NULL;
}

// Takes the place of the library's filter, and stops the thread as the system would.
static LONG WINAPI AwaitErrorReporting(EXCEPTION_POINTERS* pointers) {
  Say((uintptr_t)FindRegistrationRecord());
  Say((uintptr_t)pointers->ExceptionRecord);
  Say((uintptr_t)pointers->ContextRecord);
  EndLine();
  Sleep(INFINITE);
  return EXCEPTION_CONTINUE_SEARCH;
}

// PRODUCT VERSION PRODUCT_ID HANDLER, then any number of KEY=VALUE and @ATTACHMENT.
static bool Register(char** words) {
  const wchar_t *keys[kMaxWords], *values[kMaxWords], *attachments[kMaxWords];
  uint32_t count = 0, attachment_count = 0;
  for (char** word = words + 4; *word != NULL; ++word) {
    if (**word == '@') {
      attachments[attachment_count++] = Wide(*word + 1);
    } else {
      keys[count] = Wide(strtok(*word, "="));
      values[count++] = Wide(strtok(NULL, ""));
    }
  }
  return register_crash_handler(Wide(words[0]), Wide(words[1]), Wide(words[2]), Wide(words[3]),
                                keys, values, count, attachments, attachment_count);
}

static DWORD WINAPI RegisterAside(void* words) {
  Register(words);
  return 0;
}

// Registers on a thread of its own, as Register does, and answers at once. The result is not told.
static void StartRegisteringAside(char** words) {
  char** copy = calloc(kMaxWords + 1, sizeof(char*));
  for (int i = 0; words[i] != NULL; ++i) copy[i] = _strdup(words[i]);
  CloseHandle(CreateThread(NULL, 0, RegisterAside, copy, 0, NULL));
}

// Answers with the address of SIZE registered bytes that repeat TEXT.
static void AddRange(const char* text, size_t size) {
  const size_t length = strlen(text);
  uint8_t* bytes = malloc(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = text[i % length];
  Say(add_memory_range(bytes, size) ? (uintptr_t)bytes : 0);
}

// The pipe's first instance counts as this process's, which created it, so both instances are taken
// at once and the other one names the handler.
static void SayHandlerId(void) {
  char name[261];
  get_ipc_pipename(name);
  HANDLE pipes[2];
  ULONG id = 0;
  for (int i = 0; i < 2; ++i) {
    do {
      pipes[i] = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    } while (pipes[i] == INVALID_HANDLE_VALUE && WaitNamedPipeA(name, NMPWAIT_WAIT_FOREVER));
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipes[i], &server) && server != GetCurrentProcessId()) {
      id = server;
    }
  }
  for (int i = 0; i < 2; ++i) CloseHandle(pipes[i]);
  Say(id);
}

// The commands for the library.
static bool RunLibraryCommand(const char* name, char** words) {
  char text[261];
  if (strcmp(name, "start") == 0) {
    Say(register_crash_handler_with_version(words[0], words[1]));
  } else if (strcmp(name, "register") == 0) {
    Say(Register(words));
  } else if (strcmp(name, "register_aside") == 0) {
    StartRegisteringAside(words);
  } else if (strcmp(name, "attach") == 0) {
    Say(attach_existing_crash_handler_with_version(words[0], words[1], "attached"));
  } else if (strcmp(name, "register_wer") == 0) {
    Say(register_wer_module(words[0]));
  } else if (strcmp(name, "annotate") == 0) {
    update_annotation(words[0], words[1]);
  } else if (strcmp(name, "stack_traces") == 0) {
    update_stack_traces(words[0]);
  } else if (strcmp(name, "range") == 0) {
    AddRange(words[0], Number(words[1]));
  } else if (strcmp(name, "pipe_name") == 0) {
    get_ipc_pipename(text);
    printf("%s", text);
  } else if (strcmp(name, "handler_id") == 0) {
    SayHandlerId();
  } else if (strcmp(name, "status") == 0) {
    int32_t counts[3];
    if (dump_status(&counts[0], &counts[1], &counts[2])) {
      for (int i = 0; i < 3; ++i) Say(counts[i]);
    }
  } else if (strcmp(name, "simulate") == 0) {
    send_simulated_crash_report();
  } else if (strcmp(name, "crash") == 0) {
    Crash(words[0]);
  } else if (strcmp(name, "crash_unnoticed") == 0) {
    SetUnhandledExceptionFilter(AwaitErrorReporting);
    WriteToNull();
  } else {
    return false;
  }
  return true;
}

// The commands for the system, most of which give or take a handle.
static bool RunSystemCommand(const char* name, char** words) {
  if (strcmp(name, "ids") == 0) {
    Say(GetCurrentProcessId());
    Say(GetCurrentThreadId());
  } else if (strcmp(name, "open_process") == 0) {
    Say((uintptr_t)OpenProcess(PROCESS_ALL_ACCESS, FALSE, Number(words[0])));
  } else if (strcmp(name, "wait") == 0) {
    DWORD code = 0;
    WaitForSingleObject(Handle(words[0]), Number(words[1]));
    GetExitCodeProcess(Handle(words[0]), &code);
    Say(code);
  } else if (strcmp(name, "kill") == 0) {
    TerminateProcess(Handle(words[0]), 1);
  } else if (strcmp(name, "lock_file") == 0) {
    // Inheritable, to show up a handler that inherits more than it should.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), NULL, TRUE};
    OVERLAPPED start = {0};
    const HANDLE file =
        CreateFileW(Wide(words[0]), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                    OPEN_ALWAYS, 0, NULL);
    Say(LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start) ? (uintptr_t)file
                                                                                 : 0);
  } else if (strcmp(name, "serve_pipe") == 0) {
    const HANDLE pipe = CreateNamedPipeW(Wide(words[0]), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                         PIPE_UNLIMITED_INSTANCES, 0, 0, 0, NULL);
    Say(pipe == INVALID_HANDLE_VALUE ? 0 : (uintptr_t)pipe);
  } else if (strcmp(name, "close") == 0) {
    CloseHandle(Handle(words[0]));
  } else if (strcmp(name, "delete_file") == 0) {
    Say(DeleteFileW(Wide(words[0])));
  } else {
    return false;
  }
  return true;
}

int main(void) {
  // A crash that nothing handles must end the process, not start a debugger.
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  static char line[kMaxLine];
  while (fgets(line, sizeof(line), stdin) != NULL) {
    const char* name = strtok(line, "\t\n");
    char* words[kMaxWords + 1] = {0};
    for (int i = 0; i < kMaxWords; ++i) words[i] = strtok(NULL, "\t\n");
    if (!RunLibraryCommand(name, words) && !RunSystemCommand(name, words)) return 2;
    EndLine();
  }
  return 0;
}
