#pragma once

#include <utility>

#include "vorn/base/allocatable.h"
#include "vorn/base/shareable.h"

namespace vorn::base {

// The base of the library's reference-counted objects.
class Referent : public Allocatable, public Shareable {};

// Creates a T in memory from `allocator`, or from the default allocator if that is empty.
template <typename T, typename... Args>
ReferentPtr<T> MakeReferent(const ReferentPtr<Allocator>& allocator, Args&&... args) {
  return ReferentPtr<T>(new (allocator) T(std::forward<Args>(args)...));
}

}  // namespace vorn::base
