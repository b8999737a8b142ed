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

// Sends the calls to `replacement` for as long as it lives. Use it only while no other thread
// makes them.
class ScopedImportReplacement {
 public:
  template <typename Function>
  ScopedImportReplacement(void*& slot, Function* replacement) : slot_(slot), original_(slot) {
    ReplaceImport(slot, replacement);
  }
  ~ScopedImportReplacement() { slot_ = original_; }
  ScopedImportReplacement(const ScopedImportReplacement&) = delete;
  ScopedImportReplacement& operator=(const ScopedImportReplacement&) = delete;

 private:
  void*& slot_;
  void* const original_;
};

}  // namespace faultbay::test
