#include "faultbay/util/win/system_function.h"

#include <windows.h>

#include <string_view>

namespace faultbay {

void* GetSystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = LoadLibraryW(library);
  if (module == nullptr) return nullptr;
  if (std::string_view(name).find_first_not_of(':') == 2) name += 2;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace faultbay
