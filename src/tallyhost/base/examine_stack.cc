/*
 * Writes out the calling thread's stack by way of Abseil. The flag hooks copy their values into
 * atomics, which DumpStackTrace reads, and pass them on to Abseil's own log traces.
 */
#include "base/examine_stack.h"

#include <algorithm>
#include <atomic>

#include "absl/base/attributes.h"
#include "absl/base/optimization.h"
#include "absl/debugging/internal/examine_stack.h"
#include "absl/flags/flag.h"
#include "absl/log/internal/globals.h"

namespace {

constexpr int kMaxFrames = 64;

// Copies of the flags, since reading a flag may take a lock.
constinit std::atomic<bool> symbolize = true;
constinit std::atomic<int> frames_limit = kMaxFrames;

}  // namespace

ABSL_FLAG(bool, dump_all_maps_on_failure, false, "Include all memory mappings in a failure dump");
ABSL_FLAG(bool, skip_address_map, false, "Leave the address map out of a failure dump");

ABSL_FLAG(bool, symbolize_stacktrace, true, "Name the functions in a stack dump").OnUpdate([] {
  symbolize = absl::GetFlag(FLAGS_symbolize_stacktrace);
  absl::log_internal::EnableSymbolizeLogStackTrace(symbolize);
});

ABSL_FLAG(int, dump_stack_frames_limit, 128, "Maximum number of frames in a stack dump")
    .OnUpdate([] {
      frames_limit = absl::GetFlag(FLAGS_dump_stack_frames_limit);
      absl::log_internal::SetMaxFramesInLogStackTrace(frames_limit);
    });

namespace base {

ABSL_ATTRIBUTE_NOINLINE void DumpStackTrace(int skip, StackWriter* writer, void* argument) {
  // The extra 1 hides this function's frame, which must therefore be neither inlined nor replaced
  // by a tail call. A limit of 128 gives 64 frames here and -5 gives none, while Abseil's log
  // traces get the flag's value unclamped.
  absl::debugging_internal::DumpStackTrace(skip + 1, std::clamp(frames_limit.load(), 0, kMaxFrames),
                                           symbolize, writer, argument);
  ABSL_BLOCK_TAIL_CALL_OPTIMIZATION();
}

ABSL_ATTRIBUTE_NOINLINE std::string CurrentStackTraceString() {
  std::string text = "Stack trace:\n";
  // Skipping 1 hides this function too, so the first line belongs to its caller.
  DumpStackTrace(
      1, [](const char* line, void* to) { static_cast<std::string*>(to)->append(line); }, &text);
  return text;
}

}  // namespace base
