#include "handler/user_streams.h"

#include <dbghelp.h>

#include <cstring>
#include <string_view>

namespace faultbay::handler {
namespace {

// Far above what a client can produce. It bounds what a damaged dump makes us allocate.
constexpr uint32_t kMaxAnnotationStreamSize = 16 << 20;

template <typename Number>
void AppendNumber(Number number, std::string& stream) {
  stream.append(reinterpret_cast<const char*>(&number), sizeof(number));
}

void AppendBytes(std::string_view bytes, std::string& stream) {
  AppendNumber<uint32_t>(bytes.size(), stream);
  stream += bytes;
}

std::optional<uint32_t> TakeNumber(std::string_view& stream) {
  uint32_t number;
  if (stream.size() < sizeof(number)) return std::nullopt;
  std::memcpy(&number, stream.data(), sizeof(number));
  stream.remove_prefix(sizeof(number));
  return number;
}

std::optional<std::string_view> TakeBytes(std::string_view& stream) {
  const std::optional<uint32_t> size = TakeNumber(stream);
  if (!size || *size > stream.size()) return std::nullopt;
  const std::string_view bytes = stream.substr(0, *size);
  stream.remove_prefix(*size);
  return bytes;
}

std::optional<Annotations> DecodeAnnotationStream(std::string_view stream) {
  const std::optional<uint32_t> count = TakeNumber(stream);
  if (!count) return std::nullopt;
  Annotations annotations;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto key = TakeBytes(stream);
    const auto value = TakeBytes(stream);
    if (!key || !value) return std::nullopt;
    annotations.emplace(*key, *value);
  }
  return annotations;
}

bool ReadAt(FileReaderInterface& file, FileOffset offset, void* buffer, size_t size) {
  return file.Seek(offset, SEEK_SET) == offset && file.ReadExactly(buffer, size);
}

std::optional<MINIDUMP_LOCATION_DESCRIPTOR> FindStream(FileReaderInterface& dump, uint32_t type) {
  MINIDUMP_HEADER header;
  if (!ReadAt(dump, 0, &header, sizeof(header)) ||
      std::memcmp(&header.Signature, "MDMP", sizeof(header.Signature)) != 0) {
    return std::nullopt;
  }
  for (uint64_t i = 0; i < header.NumberOfStreams; ++i) {
    MINIDUMP_DIRECTORY entry;
    if (!ReadAt(dump, header.StreamDirectoryRva + i * sizeof(entry), &entry, sizeof(entry))) break;
    if (entry.StreamType == type) return entry.Location;
  }
  return std::nullopt;
}

}  // namespace

std::string EncodeAnnotationStream(const Annotations& annotations) {
  std::string stream;
  AppendNumber<uint32_t>(annotations.size(), stream);
  for (const auto& [key, value] : annotations) {
    AppendBytes(key, stream);
    AppendBytes(value, stream);
  }
  return stream;
}

std::string EncodeMemoryRangeStream(const std::vector<CapturedRange>& ranges) {
  std::string stream;
  AppendNumber<uint32_t>(ranges.size(), stream);
  for (const auto& [registered, bytes] : ranges) {
    AppendNumber<uint64_t>(registered.base, stream);
    AppendNumber<uint64_t>(registered.size, stream);
    AppendBytes(bytes, stream);
  }
  return stream;
}

std::optional<Annotations> ReadAnnotationStream(FileReaderInterface& dump) {
  const auto location = FindStream(dump, kAnnotationStreamType);
  if (!location || location->DataSize > kMaxAnnotationStreamSize) return std::nullopt;
  std::string stream(location->DataSize, '\0');
  if (!ReadAt(dump, location->Rva, stream.data(), stream.size())) return std::nullopt;
  return DecodeAnnotationStream(stream);
}

}  // namespace faultbay::handler
