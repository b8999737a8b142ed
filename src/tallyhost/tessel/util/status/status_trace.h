#pragma once

#include <string>

#include "absl/status/status.h"
#include "tessel/util/status/source_location.h"

// The source-location trace lists the places that a failure has passed on its way up, oldest first.
// It travels with every copy of the status and has no bearing on equality. Only a failure with a
// message or a payload carries one.

namespace util {

// Appends `location` to the trace. Does nothing for an empty location, or for a status that
// consists of a code alone.
void AddSourceLocation(absl::Status& status, SourceLocation location);

// Returns `status` with the caller's place appended to its trace.
absl::Status StatusWithSourceLocation(absl::Status status,
                                      SourceLocation location = SourceLocation::Current());

// Returns the trace as one "file:line\n" for each place.
std::string SourceLocationTrace(const absl::Status& status);

// Appends the trace of `from` to that of `to`, under the rules of AddSourceLocation.
void CopySourceLocations(const absl::Status& from, absl::Status& to);

}  // namespace util
