#pragma once

#include <windows.h>

namespace faultbay::test {

// Sends this program's calls of a system function to `replacement`, for good: use it in a death
// test. `slot` is the function's import slot, which is declared `extern "C" void* __imp_<name>;`.
template <typename Function>
void ReplaceImport(void*& slot, Function* replacement) {
  DWORD protection;
  VirtualProtect(&slot, sizeof(slot), PAGE_READWRITE, &protection);
  slot = reinterpret_cast<void*>(replacement);
}

}  // namespace faultbay::test
