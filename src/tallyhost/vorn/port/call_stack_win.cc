/*
 * Walks the constructing thread's stack with DbgHelp. The first CallStack starts the process's
 * symbol handler, on which both the walk and FindSymbol rely, and an exit handler stops it.
 */
#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include <cstdlib>

#include "absl/base/call_once.h"
#include "vorn/port/call_stack.h"
#include "vorn/port/platform.h"

namespace vorn::port {
namespace {

void StopSymbolHandler() {
  // A thread that was cut off inside DbgHelp may have left its data half changed.
  if (!OtherThreadsWereEnded()) SymCleanup(GetCurrentProcess());
}

void StartSymbolHandler() {
  std::atexit(StopSymbolHandler);
  SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
  SymInitialize(GetCurrentProcess(), nullptr, /*fInvadeProcess=*/TRUE);
}

ADDRESS64 FlatAddress(DWORD64 offset) {
  return {.Offset = offset, .Segment = 0, .Mode = AddrModeFlat};
}

}  // namespace

CallStack::CallStack() {
  static constinit absl::once_flag once;
  absl::call_once(once, StartSymbolHandler);

  CONTEXT context;
  RtlCaptureContext(&context);
  STACKFRAME64 frame = {};
  frame.AddrPC = FlatAddress(context.Rip);
  frame.AddrFrame = FlatAddress(context.Rbp);
  frame.AddrStack = FlatAddress(context.Rsp);
  // StackWalk64 updates frame and context in place. Its first call yields the starting frame, so
  // the constructor itself takes index 0, which ToString skips.
  while (addresses_.size() < kMaxFrames &&
         StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame,
                     &context, nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr) &&
         frame.AddrPC.Offset != 0) {
    addresses_.push_back(frame.AddrPC.Offset);
  }
}

CallStack::Symbol CallStack::FindSymbol(uint64_t address) {
  SYMBOL_INFO_PACKAGE symbol = {};
  // The size is that of SYMBOL_INFO alone, without the name buffer that the package adds behind
  // it.
  symbol.si.SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol.si.MaxNameLen = MAX_SYM_NAME;
  DWORD64 displacement = 0;
  if (!SymFromAddr(GetCurrentProcess(), address, &displacement, &symbol.si)) return {};
  const char* name = symbol.si.Name;
  return {name, displacement};
}

}  // namespace vorn::port
