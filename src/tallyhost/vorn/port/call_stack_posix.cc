/*
 * Fills a CallStack from backtrace and names its addresses through dladdr, which knows only
 * symbols that a loaded module exports dynamically.
 */
#include <dlfcn.h>
#include <execinfo.h>

#include "vorn/port/call_stack.h"

namespace vorn::port {

CallStack::CallStack() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  for (int i = 0; i < count; ++i) addresses_.push_back(reinterpret_cast<uint64_t>(frames[i]));
}

CallStack::Symbol CallStack::FindSymbol(uint64_t address) {
  Dl_info info;
  // An address can lie in a module yet under no symbol.
  if (!dladdr(reinterpret_cast<void*>(address), &info) || info.dli_sname == nullptr) return {};
  return {info.dli_sname, address - reinterpret_cast<uint64_t>(info.dli_saddr)};
}

}  // namespace vorn::port
