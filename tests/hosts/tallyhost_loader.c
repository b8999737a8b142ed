// Loads tallyhost.dll by hand, uses it, frees it and uses it again. Prints its number of threads
// before and after the load. With the argument "load-only" it stops there.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
// This one needs windows.h first.
#include <tlhelp32.h>

static int CountThreads(void) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {.dwSize = sizeof(entry)};
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
}

int main(int argc, char** argv) {
  const int threads_before = CountThreads();
  const HMODULE library = LoadLibraryW(L"tallyhost.dll");
  if (library == NULL) return 1;
  printf("threads %d %d\n", threads_before, CountThreads());
  if (argc > 1 && strcmp(argv[1], "load-only") == 0) return 0;

  void (*add_instant_event)(int64_t) = (void*)GetProcAddress(library, "add_instant_event");
  void (*shutdown_recorder)(void) = (void*)GetProcAddress(library, "shutdown_recorder");
  add_instant_event(501);
  if (!FreeLibrary(library) || GetModuleHandleW(L"tallyhost.dll") != library) return 2;
  add_instant_event(502);
  shutdown_recorder();
  return 0;
}
