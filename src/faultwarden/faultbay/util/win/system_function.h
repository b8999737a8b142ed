#pragma once

namespace faultbay {

// Loads `library` for good and looks up `name`, which may be written "::Name". Null if either is
// missing.
void* GetSystemFunction(const wchar_t* library, const char* name);

// The same with a type: GetSystemFunction<decltype(::Sleep)>(L"kernel32.dll", "Sleep").
template <typename Function>
Function* GetSystemFunction(const wchar_t* library, const char* name) {
  return reinterpret_cast<Function*>(GetSystemFunction(library, name));
}

}  // namespace faultbay
