/*
 * Decides whether a minidump is complete by following its offsets and checking that what they
 * point at ends inside the file. IsWholeMinidump reads the header and the stream directory, then
 * passes each used entry to ListIsHeld, which looks into the streams that point elsewhere in the
 * file. Both rely on DumpFile for bounds and reads. The annotations are read last, and the first
 * failed check ends the work.
 */
#include "handler/minidump_check.h"

#include <dbghelp.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "handler/user_streams.h"

namespace faultbay::handler {
namespace {

// Far above the lists of any process. It bounds what a damaged dump makes us allocate.
constexpr uint32_t kMaxListStreamSize = 64 << 20;

class DumpFile {
 public:
  DumpFile(FileReaderInterface& file, FileOffset size) : file_(file), size_(size) {}

  bool Holds(uint64_t rva, uint64_t size) const {
    // Comparing with what is left after `rva` avoids a sum that could overflow, and the first test
    // keeps the subtraction from wrapping. In a file of 100 bytes, 10 bytes at 90 are held and 11
    // are not.
    return rva <= static_cast<uint64_t>(size_) && size <= size_ - rva;
  }
  bool Holds(const MINIDUMP_LOCATION_DESCRIPTOR& location) const {
    return Holds(location.Rva, location.DataSize);
  }

  // A MINIDUMP_STRING: its size in bytes, and the UTF-16 text.
  bool HoldsString(RVA rva) const {
    const std::optional<std::string> size = Read({sizeof(ULONG32), rva});
    ULONG32 length;
    if (!size) return false;
    std::memcpy(&length, size->data(), sizeof(length));
    // The sum is made in 64 bits, since an offset close to 4 GiB would wrap in 32.
    return Holds(uint64_t{rva} + sizeof(length), length);
  }

  std::optional<std::string> Read(const MINIDUMP_LOCATION_DESCRIPTOR& location) const {
    // Both limits are tested before the allocation, so a damaged size cannot ask for more than the
    // file holds or than the maximum.
    if (!Holds(location) || location.DataSize > kMaxListStreamSize) return std::nullopt;
    std::string bytes(location.DataSize, '\0');
    if (file_.Seek(location.Rva, SEEK_SET) != location.Rva ||
        !file_.ReadExactly(bytes.data(), bytes.size())) {
      return std::nullopt;
    }
    return bytes;
  }

 private:
  FileReaderInterface& file_;
  const FileOffset size_;
};

// A stream that is a count of type `Count` and that many entries.
template <typename Entry, typename Count = ULONG32>
bool EachEntryIsHeld(const std::string& stream, size_t header_size, const auto& is_held) {
  Count count;
  if (stream.size() < header_size) return false;
  std::memcpy(&count, stream.data(), sizeof(count));
  // Dividing avoids the overflow that multiplying a damaged count could cause. A memory list of 52
  // bytes with a header of 4 has room for 48 / 16 = 3 entries, so a count of 4 fails.
  if (count > (stream.size() - header_size) / sizeof(Entry)) return false;
  for (Count i = 0; i < count; ++i) {
    Entry entry;
    // Copied out because entries need not be aligned in the stream: most lists start them after a
    // 4-byte count.
    std::memcpy(&entry, stream.data() + header_size + i * sizeof(Entry), sizeof(entry));
    if (!is_held(entry)) return false;
  }
  return true;
}

bool ListIsHeld(const DumpFile& dump, const MINIDUMP_DIRECTORY& entry) {
  // Reading waits until the type is known, so streams of other types are neither loaded nor held
  // to the limit on list sizes.
  const auto read = [&] { return dump.Read(entry.Location); };
  switch (entry.StreamType) {
    case ThreadListStream: {
      const std::optional<std::string> stream = read();
      return stream && EachEntryIsHeld<MINIDUMP_THREAD>(*stream, sizeof(ULONG32),
                                                        [&](const MINIDUMP_THREAD& thread) {
                                                          return dump.Holds(thread.Stack.Memory) &&
                                                                 dump.Holds(thread.ThreadContext);
                                                        });
    }
    case ModuleListStream: {
      const std::optional<std::string> stream = read();
      return stream && EachEntryIsHeld<MINIDUMP_MODULE>(
                           *stream, sizeof(ULONG32), [&](const MINIDUMP_MODULE& module) {
                             // A module without one of these records passes, as an empty location
                             // at offset 0 is held by any file.
                             return dump.HoldsString(module.ModuleNameRva) &&
                                    dump.Holds(module.CvRecord) && dump.Holds(module.MiscRecord);
                           });
    }
    case MemoryListStream: {
      const std::optional<std::string> stream = read();
      return stream && EachEntryIsHeld<MINIDUMP_MEMORY_DESCRIPTOR>(
                           *stream, sizeof(ULONG32), [&](const MINIDUMP_MEMORY_DESCRIPTOR& range) {
                             return dump.Holds(range.Memory);
                           });
    }
    case Memory64ListStream: {
      const std::optional<std::string> stream = read();
      // A count and the place of the first range's bytes, which the others follow.
      constexpr size_t kHeaderSize = 2 * sizeof(ULONG64);
      uint64_t end;
      if (!stream || stream->size() < kHeaderSize) return false;
      std::memcpy(&end, stream->data() + sizeof(ULONG64), sizeof(end));
      // These entries carry only sizes, so `end` must advance in their order. With the first bytes
      // at 1000 and sizes of 200 and 300, the checks are at 1000 and 1200. An absurd size could
      // wrap `end`, but that entry is not held and the loop stops before `end` is used again.
      return EachEntryIsHeld<MINIDUMP_MEMORY_DESCRIPTOR64, ULONG64>(
          *stream, kHeaderSize, [&](const MINIDUMP_MEMORY_DESCRIPTOR64& range) {
            const bool held = dump.Holds(end, range.DataSize);
            end += range.DataSize;
            return held;
          });
    }
    case ExceptionStream: {
      const std::optional<std::string> stream = read();
      MINIDUMP_EXCEPTION_STREAM exception;
      if (!stream || stream->size() < sizeof(exception)) return false;
      std::memcpy(&exception, stream->data(), sizeof(exception));
      return dump.Holds(exception.ThreadContext);
    }
    default:
      // Nothing inside such a stream is followed. The caller has already checked that the stream
      // itself is held.
      return true;
  }
}

}  // namespace

bool IsWholeMinidump(FileReaderInterface& file) {
  const FileOffset size = file.Seek(0, SEEK_END);
  MINIDUMP_HEADER header;
  if (size < 0 || file.Seek(0, SEEK_SET) != 0 || !file.ReadExactly(&header, sizeof(header)) ||
      std::memcmp(&header.Signature, "MDMP", sizeof(header.Signature)) != 0) {
    return false;
  }
  const DumpFile dump(file, size);
  const MINIDUMP_LOCATION_DESCRIPTOR directory = {
      header.NumberOfStreams * static_cast<ULONG32>(sizeof(MINIDUMP_DIRECTORY)),
      header.StreamDirectoryRva};
  // The 32-bit product above can wrap: 357913942 streams of 12 bytes give 8. This test must
  // therefore come before the directory is read, or the loop below would run past the bytes that
  // were read.
  if (header.NumberOfStreams > kMaxListStreamSize / sizeof(MINIDUMP_DIRECTORY)) return false;
  const std::optional<std::string> entries = dump.Read(directory);
  if (!entries) return false;
  for (uint32_t i = 0; i < header.NumberOfStreams; ++i) {
    MINIDUMP_DIRECTORY entry;
    std::memcpy(&entry, entries->data() + i * sizeof(entry), sizeof(entry));
    // An unused entry describes no stream, so its location is not checked.
    if (entry.StreamType == UnusedStream) continue;
    if (!dump.Holds(entry.Location) || !ListIsHeld(dump, entry)) return false;
  }
  const std::optional<Annotations> annotations = ReadAnnotationStream(file);
  return annotations && annotations->contains("prod") && annotations->contains("ver");
}

}  // namespace faultbay::handler
