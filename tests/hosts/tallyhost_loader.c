// Loads tallyhost.dll by hand, uses it, frees it and uses it again. Prints its number of threads
// before and after the load, and the kinds of the handles that the load opened. With the argument
// "load-only" it stops there.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
// These need windows.h first.
#include <tlhelp32.h>
#include <winternl.h>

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

// The kind of each open handle of this process, by its value. Asking for the system's list of
// every process's handles can bring Wine's server down while other programs start and end, and
// GetProcessHandleCount counts nothing under Wine, so each possible value is tried in turn.
enum { kHandleValues = 1 << 14 };
typedef struct {
  char kinds[kHandleValues][32];
} Handles;

static void ListHandles(Handles* handles) {
  for (ULONG_PTR value = 4; value < kHandleValues * 4; value += 4) {
    char* kind = handles->kinds[value / 4];
    kind[0] = '\0';
    union {
      PUBLIC_OBJECT_TYPE_INFORMATION type;
      char bytes[1024];
    } information;
    if (NT_SUCCESS(NtQueryObject((HANDLE)value, ObjectTypeInformation, &information,
                                 sizeof(information), NULL))) {
      const UNICODE_STRING* name = &information.type.TypeName;
      snprintf(kind, sizeof(handles->kinds[0]), "%.*ls", (int)(name->Length / sizeof(WCHAR)),
               name->Buffer);
      if (kind[0] == '\0') strcpy(kind, "?");
    }
  }
}

// Prints the kind of each handle that is open in `after` but not in `before`: files, keys and
// sockets are handles too.
static void PrintNewHandles(const Handles* before, const Handles* after) {
  printf("opened");
  for (int i = 0; i < kHandleValues; ++i) {
    if (after->kinds[i][0] != '\0' && strcmp(before->kinds[i], after->kinds[i]) != 0) {
      printf(" %s", after->kinds[i]);
    }
  }
  printf("\n");
}

int main(int argc, char** argv) {
  // What the system's own DLLs open as they load is theirs, not the library's.
  static const wchar_t* const kImports[] = {L"advapi32.dll", L"bcrypt.dll", L"dbghelp.dll",
                                            L"msvcrt.dll", L"wininet.dll"};
  for (size_t i = 0; i < sizeof(kImports) / sizeof(kImports[0]); ++i) {
    if (LoadLibraryW(kImports[i]) == NULL) return 1;
  }
  static Handles handles_before, handles_after;
  const int threads_before = CountThreads();
  ListHandles(&handles_before);
  const HMODULE library = LoadLibraryW(L"tallyhost.dll");
  if (library == NULL) return 1;
  ListHandles(&handles_after);
  printf("threads %d %d\n", threads_before, CountThreads());
  PrintNewHandles(&handles_before, &handles_after);
  if (argc > 1 && strcmp(argv[1], "load-only") == 0) return 0;

  void (*add_instant_event)(int64_t) = (void*)GetProcAddress(library, "add_instant_event");
  void (*shutdown_recorder)(void) = (void*)GetProcAddress(library, "shutdown_recorder");
  add_instant_event(501);
  if (!FreeLibrary(library) || GetModuleHandleW(L"tallyhost.dll") != library) return 2;
  add_instant_event(502);
  shutdown_recorder();
  return 0;
}
