// Loads tallyhost.dll by hand, uses it, frees it and uses it again. Prints its number of threads
// before and after the load, and the kinds of the handles that the load opened. With the argument
// "load-only" it stops there.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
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

// The system's list of the handles of every process, since GetProcessHandleCount counts nothing
// under Wine.
enum { kSystemExtendedHandleInformation = 64 };
typedef struct {
  PVOID object;
  ULONG_PTR process_id;
  ULONG_PTR handle;
  ULONG granted_access;
  USHORT creator_back_trace_index;
  USHORT object_type_index;
  ULONG attributes;
  ULONG reserved;
} HandleEntry;
typedef struct {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry handles[];
} HandleList;

// Returns the list, which the caller frees, or NULL.
static HandleList* ListHandles(void) {
  for (ULONG size = 1 << 20; size <= 1 << 28; size *= 2) {
    HandleList* list = malloc(size);
    if (list == NULL) return NULL;
    const NTSTATUS status = NtQuerySystemInformation(
        (SYSTEM_INFORMATION_CLASS)kSystemExtendedHandleInformation, list, size, NULL);
    if (NT_SUCCESS(status)) return list;
    free(list);
    if (status != (NTSTATUS)0xC0000004L) return NULL;  // STATUS_INFO_LENGTH_MISMATCH
  }
  return NULL;
}

static BOOL IsOurs(const HandleList* list, ULONG_PTR handle) {
  for (ULONG_PTR i = 0; i < list->count; ++i) {
    const HandleEntry* entry = &list->handles[i];
    if (entry->process_id == GetCurrentProcessId() && entry->handle == handle) return TRUE;
  }
  return FALSE;
}

// Prints the kind of each handle that is ours in `after` but not in `before`: files, keys and
// sockets are handles too.
static void PrintNewHandles(const HandleList* before, const HandleList* after) {
  printf("opened");
  for (ULONG_PTR i = 0; i < after->count; ++i) {
    const HandleEntry* entry = &after->handles[i];
    if (entry->process_id != GetCurrentProcessId() || IsOurs(before, entry->handle)) continue;
    union {
      PUBLIC_OBJECT_TYPE_INFORMATION type;
      char bytes[1024];
    } information;
    if (NT_SUCCESS(NtQueryObject((HANDLE)entry->handle, ObjectTypeInformation, &information,
                                 sizeof(information), NULL))) {
      const UNICODE_STRING* name = &information.type.TypeName;
      printf(" %.*ls", (int)(name->Length / sizeof(WCHAR)), name->Buffer);
    } else {
      printf(" ?");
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
  const int threads_before = CountThreads();
  HandleList* const handles_before = ListHandles();
  const HMODULE library = LoadLibraryW(L"tallyhost.dll");
  if (library == NULL) return 1;
  HandleList* const handles_after = ListHandles();
  printf("threads %d %d\n", threads_before, CountThreads());
  if (handles_before == NULL || handles_after == NULL) return 3;
  PrintNewHandles(handles_before, handles_after);
  free(handles_before);
  free(handles_after);
  if (argc > 1 && strcmp(argv[1], "load-only") == 0) return 0;

  void (*add_instant_event)(int64_t) = (void*)GetProcAddress(library, "add_instant_event");
  void (*shutdown_recorder)(void) = (void*)GetProcAddress(library, "shutdown_recorder");
  add_instant_event(501);
  if (!FreeLibrary(library) || GetModuleHandleW(L"tallyhost.dll") != library) return 2;
  add_instant_event(502);
  shutdown_recorder();
  return 0;
}
