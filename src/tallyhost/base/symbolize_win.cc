// absl::Symbolize asks the system's symbol handler, which cannot read the debug information that
// MinGW writes, so each frame of a stack dump would read "(unknown)". The linker sends Abseil's
// calls through this file (--wrap; CMakeLists.txt looks up the symbol), which names a frame that
// has no name by its module and its offset from the module's load base, as in
// "tallyhost.dll+0x1a2b3". The image base of the module's PE header plus that offset is the
// address in its debug file, wherever the module was loaded.
//
// Stack dumps run on any thread, also while the loader or the heap is locked: this takes neither
// and allocates nothing.

#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace base::symbolize {

bool AbseilSymbolize(const void* pc, char* out, int out_size) asm("__real_" SYMBOLIZE);
bool Symbolize(const void* pc, char* out, int out_size) asm("__wrap_" SYMBOLIZE);

namespace {

// Writes the file name of the module that holds `pc` and the offset of `pc` in it.
bool WriteModuleAndOffset(const void* pc, char* out, int out_size) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(pc, &region, sizeof(region)) == 0 || region.Type != MEM_IMAGE ||
      region.AllocationBase == nullptr) {
    return false;
  }
  // Asks the memory manager rather than the loader, whose lock a crashed thread may hold.
  wchar_t path[MAX_PATH];
  const DWORD length =
      GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, path, std::size(path));
  if (length == 0) return false;
  const std::wstring_view full(path, length);
  const std::wstring_view file = full.substr(full.find_last_of(L"\\/") + 1);

  char name[MAX_PATH * 3];
  const int name_size = WideCharToMultiByte(CP_UTF8, 0, file.data(), static_cast<int>(file.size()),
                                            name, sizeof(name), nullptr, nullptr);
  if (name_size == 0) return false;
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(region.AllocationBase);
  const int written = std::snprintf(out, out_size, "%.*s+0x%llx", name_size, name,
                                    static_cast<unsigned long long>(offset));
  // A cut offset would point elsewhere.
  return written > 0 && written < out_size;
}

}  // namespace

bool Symbolize(const void* pc, char* out, int out_size) {
  if (out_size <= 0) return false;
  return AbseilSymbolize(pc, out, out_size) || WriteModuleAndOffset(pc, out, out_size);
}

}  // namespace base::symbolize
