// Linked into every GoogleTest program. Under load Wine now and then fails to set up a new process
// before any of its program has run, and CreateProcess then says ERROR_INTERNAL_ERROR. This has
// each start that the test program makes, those of the death tests included, made again in that
// case, a few times. A start that fails otherwise, or keeps failing, fails as it would have.

#include <windows.h>

#include <cstdio>

extern "C" void* __imp_CreateProcessA;
extern "C" void* __imp_CreateProcessW;

namespace {

constexpr int kAttempts = 5;

// Puts a start that tries again in the import slot of a function of the CreateProcess family.
template <typename Function>
class StartAgainAfterFailedSetUps {
 public:
  static bool Install(void*& slot) {
    original_ = reinterpret_cast<Function*>(slot);
    Function* const retrying = [](auto... arguments) -> BOOL {
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (original_(arguments...)) return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR) return FALSE;
      }
      const DWORD error = GetLastError();
      std::fprintf(stderr, "Wine failed to set up a new process %d times in a row\n", kAttempts);
      SetLastError(error);
      return FALSE;
    };
    DWORD protection;
    VirtualProtect(&slot, sizeof(slot), PAGE_READWRITE, &protection);
    slot = reinterpret_cast<void*>(retrying);
    return true;
  }

 private:
  static inline Function* original_ = nullptr;
};

[[maybe_unused]] const bool g_installed =
    StartAgainAfterFailedSetUps<decltype(CreateProcessA)>::Install(__imp_CreateProcessA) &&
    StartAgainAfterFailedSetUps<decltype(CreateProcessW)>::Install(__imp_CreateProcessW);

}  // namespace
