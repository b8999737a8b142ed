#pragma once

#include <string_view>

#include "url/canon_output.h"
#include "url/host_info.h"

namespace url {

// Appends a host as a lowercase ASCII name or a canonical IP address; an empty one writes nothing.
// Returns false when the kind is Broken, in which case the text is written in a readable form.
bool CanonHost(std::string_view host, CanonOutput& output, HostInfo& info);

// The part of CanonHost for names with escapes or non-ASCII bytes. It does not look for addresses.
bool CanonInternationalHost(std::string_view host, bool has_escapes, CanonOutput& output);

}  // namespace url
