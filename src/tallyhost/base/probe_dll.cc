// Puts the base library into a DLL for probe_dll_win_test.cc.

#include "absl/log/log.h"
#include "base/per_thread.h"

extern "C" {

__declspec(dllexport) int AllocateSlot(base::PerThreadDestructor destructor) {
  return base::AllocatePerThreadSlot(destructor).value_or(-1);
}

__declspec(dllexport) void StoreInSlot(int slot, void* value) {
  base::PerThreadValue(slot) = value;
}

__declspec(dllexport) void LogInfo(const char* text) { LOG(INFO) << text; }
}
