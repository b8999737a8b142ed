#pragma once

// Reads what a client has laid out in its memory for the handler. The client may have crashed or
// may still be writing, so every address, size and link is checked or bounded, and what cannot be
// read is left out.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "faultbay/client/address_range_bag.h"
#include "handler/process_memory.h"

namespace faultbay::handler {

// How many bytes of registered ranges one dump holds at most.
inline constexpr size_t kMemoryRangeBudget = 64 << 20;

using Annotations = std::map<std::string, std::string>;

struct CapturedRange {
  CheckedRange registered;
  // The start of the range, as far as it was readable and within the budget.
  std::string bytes;
};

struct ClientRecords {
  // The short annotations and the long texts.
  Annotations annotations;
  std::vector<CapturedRange> ranges;
};

struct ClientException {
  DWORD thread_id;
  EXCEPTION_RECORD record;
  CONTEXT context;
};

// Follows the FaultbayInfo of every module that has one.
ClientRecords ReadClientRecords(const ProcessMemory& memory);

// Follows the ExceptionInformationBlock at `address`. The result refers to nothing outside itself.
std::optional<ClientException> ReadClientException(const ProcessMemory& memory, uint64_t address);

}  // namespace faultbay::handler
