/*
 * Saves the call stack of a new failure as a fixed-size binary record in a hidden payload, and
 * later joins or prints such records. Records lie end to end, so joining two sets is plain
 * concatenation.
 */
#include "tessel/util/status/saved_stack.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "absl/base/attributes.h"
#include "absl/debugging/stacktrace.h"
#include "absl/flags/flag.h"
#include "absl/strings/str_format.h"
#include "tessel/util/status/payload_keys.h"

namespace {

// Mirrors the flag, so that each new status costs one atomic read when saving is off.
constinit std::atomic<bool> save_stack_trace = false;

}  // namespace

ABSL_FLAG(bool, util_status_save_stack_trace, false,
          "Save and display the full stack trace of the point of error")
    .OnUpdate([] { save_stack_trace = absl::GetFlag(FLAGS_util_status_save_stack_trace); });

namespace util {
namespace {

constexpr int kMaxFrames = 20;

struct StackRecord {
  uint64_t frame_count;
  void* frames[kMaxFrames];
};
static_assert(sizeof(StackRecord) == 168);

}  // namespace

// Must not be inlined: the skip count of 2 stands for this frame and its caller's, and would
// otherwise drop a frame of interest.
ABSL_ATTRIBUTE_NOINLINE void MaybeSaveStack(absl::Status& status) {
  if (!save_stack_trace) return;
  // Zeroed because the whole record is stored, unused frames included.
  StackRecord record = {};
  record.frame_count = absl::GetStackTrace(record.frames, kMaxFrames, /*skip_count=*/2);
  status.SetPayload(kStackTraceKey, absl::Cord(std::string_view(
                                        reinterpret_cast<const char*>(&record), sizeof(record))));
}

void CopySavedStacks(const absl::Status& from, absl::Status& to) {
  std::optional<absl::Cord> records = from.GetPayload(kStackTraceKey);
  if (!records) return;
  records->Append(to.GetPayload(kStackTraceKey).value_or(absl::Cord()));
  to.SetPayload(kStackTraceKey, *std::move(records));
}

std::string SavedStacksText(const absl::Cord& records) {
  const std::string bytes(records);
  std::string text;
  // A tail shorter than a record is ignored: 400 bytes give two records of 168, and 64 are left
  // over.
  for (size_t at = 0; at + sizeof(StackRecord) <= bytes.size(); at += sizeof(StackRecord)) {
    StackRecord record;
    std::memcpy(&record, &bytes[at], sizeof(record));
    text += "\n=== Stack Trace: ===\n";
    // The count comes from stored bytes, so it is capped to stay within `frames`.
    for (uint64_t i = 0; i < std::min<uint64_t>(record.frame_count, kMaxFrames); ++i) {
      absl::StrAppendFormat(&text, "    @ %18p\n", record.frames[i]);
    }
  }
  return text;
}

}  // namespace util
