#pragma once

#include <string>

namespace base {

using StackWriter = void(const char* text, void* argument);

// Passes the current stack to `writer`, one line for each of at most 64 frames, leaving out this
// call and `skip` more. Takes no lock and allocates nothing.
void DumpStackTrace(int skip, StackWriter* writer, void* argument);

// Returns "Stack trace:" and the lines of the caller's stack.
std::string CurrentStackTraceString();

}  // namespace base
