#include "handler/minidump_writer.h"

#include <dbghelp.h>

#include <iterator>
#include <mutex>
#include <span>
#include <string>

#include "faultbay/util/file/file_reader.h"
#include "handler/minidump_check.h"
#include "handler/user_streams.h"
#include "mini_vitreon/base/logging.h"

namespace faultbay::handler {
namespace {

constexpr auto kDumpType =
    static_cast<MINIDUMP_TYPE>(MiniDumpWithUnloadedModules | MiniDumpIgnoreInaccessibleMemory);

// No two threads may be inside DbgHelp.
std::mutex g_dbghelp_mutex;

using RangeQueue = std::span<const CapturedRange>;

bool OfferNextRange(RangeQueue& ranges, MINIDUMP_CALLBACK_OUTPUT& output) {
  while (!ranges.empty()) {
    const CapturedRange& range = ranges.front();
    ranges = ranges.subspan(1);
    if (range.bytes.empty()) continue;
    output.MemoryBase = range.registered.base;
    output.MemorySize = static_cast<ULONG>(range.bytes.size());
    return true;
  }
  return false;
}

// Puts the registered ranges into the dump's own memory list, where debuggers look. Not every
// DbgHelp asks for them, which is why they have a user stream too.
BOOL CALLBACK OnWriterEvent(void* ranges, MINIDUMP_CALLBACK_INPUT* input,
                            MINIDUMP_CALLBACK_OUTPUT* output) {
  switch (input->CallbackType) {
    case MemoryCallback:
      return OfferNextRange(*static_cast<RangeQueue*>(ranges), *output);
    case IncludeModuleCallback:
    case IncludeThreadCallback:
    case ModuleCallback:
    case ThreadCallback:
    case ThreadExCallback:
      return TRUE;
    default:
      return FALSE;
  }
}

MINIDUMP_USER_STREAM UserStream(uint32_t type, std::string& bytes) {
  return {type, static_cast<ULONG>(bytes.size()), bytes.data()};
}

}  // namespace

bool WriteMinidump(HANDLE process, std::optional<ClientException> exception,
                   const ClientRecords& records, FileHandle file) {
  EXCEPTION_POINTERS pointers = {};
  MINIDUMP_EXCEPTION_INFORMATION exception_information = {0, &pointers, /*ClientPointers=*/FALSE};
  if (exception) {
    pointers = {&exception->record, &exception->context};
    exception_information.ThreadId = exception->thread_id;
  }

  std::string annotations = EncodeAnnotationStream(records.annotations);
  std::string ranges = EncodeMemoryRangeStream(records.ranges);
  MINIDUMP_USER_STREAM streams[] = {UserStream(kAnnotationStreamType, annotations),
                                    UserStream(kMemoryRangeStreamType, ranges)};
  MINIDUMP_USER_STREAM_INFORMATION stream_information = {std::size(streams), streams};

  RangeQueue unoffered = records.ranges;
  MINIDUMP_CALLBACK_INFORMATION callback = {OnWriterEvent, &unoffered};

  {
    const std::lock_guard lock(g_dbghelp_mutex);
    // A DbgHelp that finds no symbol session for the process may open one itself and load every
    // module's symbols. Wine's takes many seconds over that, and a dump needs none of them.
    const bool has_session = SymInitializeW(process, L"", /*fInvadeProcess=*/FALSE);
    const bool written = MiniDumpWriteDump(process, GetProcessId(process), file, kDumpType,
                                           exception ? &exception_information : nullptr,
                                           &stream_information, &callback);
    if (has_session) SymCleanup(process);
    if (!written) {
      LOG_LAST_ERROR() << "MiniDumpWriteDump";
      return false;
    }
  }
  // Wine's writer reports success also when writes failed, on a full disk for one.
  if (!FlushFileBuffers(file)) {
    LOG_LAST_ERROR() << "FlushFileBuffers";
    return false;
  }
  WeakFileHandleFileReader written(file);
  return IsWholeMinidump(written);
}

}  // namespace faultbay::handler
