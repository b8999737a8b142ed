#pragma once

// A registry of named initializers, grouped by type, for a program's main initialization routine to
// run. A library has no such routine, so here they are only registered.

namespace base {

struct ModuleInitializer {
  const char* type = nullptr;
  const char* name = nullptr;
  void (*function)() = nullptr;
};

// Fills `init` and enters it into the registry. It and the texts must live as long as the process.
// A second registration of one name under one type ends the process. Thread-safe.
void RegisterModuleInitializer(ModuleInitializer* init, const char* type, const char* name,
                               void (*function)());

}  // namespace base
