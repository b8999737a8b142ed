// International host names through ICU's UTS #46 processing. Everything here is thread-safe.

#pragma once

#include <cstddef>
#include <string_view>

#include "url/canon_output.h"

struct UIDNA;

// The only ICU data package that is linked in. It holds the UTS #46 mappings and nothing else.
extern "C" const void* uprv_getICUData_uts46();

namespace url {

// ICU takes quadratic time on long runs of combining marks, so it is not shown hosts of more UTF-16
// units than this. An ASCII name has at most 254 characters, each composed from at most four code
// points: a longer text could only fit by being padded with invisible characters.
inline constexpr size_t kMaxInternationalHostLength = 2048;

// The process's converter, with transitional processing and the bidirectional check. The first call
// sets ICU up, or ends the process if that fails. Never released.
const UIDNA* GetUts46();

// Replaces the content of `output` with the ASCII form of the host. Returns false, and leaves the
// content unspecified, when the host has none.
bool ConvertHostToAscii(std::u16string_view host, CanonOutputW& output);

}  // namespace url
