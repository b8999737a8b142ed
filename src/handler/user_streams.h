#pragma once

// The two streams that we add to a minidump. docs/crash-formats.md gives their layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "faultbay/util/file/file_reader.h"
#include "handler/client_records.h"

namespace faultbay::handler {

inline constexpr uint32_t kAnnotationStreamType = 0x46420001;
inline constexpr uint32_t kMemoryRangeStreamType = 0x46420002;

std::string EncodeAnnotationStream(const Annotations& annotations);
std::string EncodeMemoryRangeStream(const std::vector<CapturedRange>& ranges);

// Null if `dump` is no minidump, or its annotation stream is missing or damaged. Moves the file's
// position.
std::optional<Annotations> ReadAnnotationStream(FileReaderInterface& dump);

}  // namespace faultbay::handler
