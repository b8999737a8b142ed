#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "absl/status/status.h"

namespace util {

// A named family of error codes. A space is immutable, lives as long as the process, and is
// identified by its address. The registry is thread-safe and may be used during static
// initialization.
class ErrorSpace {
 public:
  using Accessor = const ErrorSpace* (*)();

  // Makes a space known to Find and returns true. The accessor is not called before the first
  // search. Of two spaces with one name the later counts, except that those registered before the
  // first search are never displaced after it.
  static bool Register(Accessor accessor);

  // Returns null for an unknown name. "generic" is always the canonical space.
  static const ErrorSpace* Find(std::string_view name);

  constexpr ErrorSpace(std::string_view name, std::string (*to_string)(int32_t),
                       absl::StatusCode (*to_canonical)(int32_t))
      : name_(name), to_string_(to_string), to_canonical_(to_canonical) {}
  ErrorSpace(const ErrorSpace&) = delete;
  ErrorSpace& operator=(const ErrorSpace&) = delete;

  std::string_view SpaceName() const { return name_; }
  std::string String(int32_t code) const { return to_string_(code); }
  absl::StatusCode CanonicalCode(int32_t code) const { return to_canonical_(code); }

 private:
  const std::string_view name_;
  std::string (*const to_string_)(int32_t);
  absl::StatusCode (*const to_canonical_)(int32_t);
};

// The codes of absl::StatusCode.
const ErrorSpace* CanonicalErrorSpace();
// The C runtime's error numbers.
const ErrorSpace* PosixErrorSpace();
// Stands in for a space that is not registered.
const ErrorSpace* UnknownErrorSpace();

// Like ErrorSpace::Find, but gives the unknown space in place of null.
const ErrorSpace* FindErrorSpaceOrUnknown(std::string_view name);

// The canonical space's text of a code, such as "invalid_argument".
std::string CanonicalCodeString(int32_t code);

}  // namespace util
