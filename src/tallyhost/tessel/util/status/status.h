/*
 * Offers one short factory for each common failure code, all of which pass through MakeStatus.
 * That is where a stack may be saved and the source-location trace begins, so a status built
 * directly with Abseil's constructor gets neither. The results carry no error-space payload and
 * therefore count as canonical.
 */
#pragma once

#include <string_view>

#include "absl/status/status.h"
#include "tessel/util/status/source_location.h"

// Counterparts of Abseil's error factories whose result starts its source-location trace at the
// place of the call.

namespace util {

// Code 0 gives OK. An empty message gives a status without a trace.
absl::Status MakeStatus(absl::StatusCode code, std::string_view message,
                        SourceLocation location = SourceLocation::Current());

// `location` is a default argument because those are evaluated where the function is called. Were
// Current() called in the body, each trace would start in this header. A helper that makes errors
// for its own callers can take and forward a location in the same way.
inline absl::Status InvalidArgumentError(std::string_view message,
                                         SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kInvalidArgument, message, location);
}

inline absl::Status DeadlineExceededError(std::string_view message,
                                          SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kDeadlineExceeded, message, location);
}

// The status keeps its own copy of the message, so a view of a temporary string will do. The file
// name in `location` is only pointed to.
inline absl::Status NotFoundError(std::string_view message,
                                  SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kNotFound, message, location);
}

inline absl::Status FailedPreconditionError(std::string_view message,
                                            SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kFailedPrecondition, message, location);
}

inline absl::Status OutOfRangeError(std::string_view message,
                                    SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kOutOfRange, message, location);
}

inline absl::Status UnimplementedError(std::string_view message,
                                       SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kUnimplemented, message, location);
}

inline absl::Status InternalError(std::string_view message,
                                  SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kInternal, message, location);
}

inline absl::Status UnauthenticatedError(std::string_view message,
                                         SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kUnauthenticated, message, location);
}

// The same code also results when a space maps a nonzero code to OK, so UNKNOWN alone doesn't show
// that this factory was used.
inline absl::Status UnknownError(std::string_view message,
                                 SourceLocation location = SourceLocation::Current()) {
  return MakeStatus(absl::StatusCode::kUnknown, message, location);
}

}  // namespace util
