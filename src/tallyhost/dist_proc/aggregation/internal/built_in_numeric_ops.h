/*
 * Implements the numeric operations on plain int64 values held by the caller. The object has no
 * state of its own, and each result goes to the caller's output argument. Sums, differences and
 * products wrap modulo 2^64, so adding a difference back restores the value even if the difference
 * overflowed.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "dist_proc/aggregation/public/ops.h"
#include "dist_proc/aggregation/public/wrapping.h"

namespace dist_proc::aggregation::internal {

// The operations on int64 that the language provides. Arithmetic wraps around.
class BuiltInNumericOpsBase : public Ops<int64_t> {
 public:
  using T = int64_t;

  bool CanCopy() const override { return true; }
  void Copy(const T& from, T& to) const override { to = from; }
  void Assign(const T& from, T& to) const override { to = from; }
  // An int64 holds no resources, so there is nothing to give back.
  void Release(T&) const override {}

  bool CanDifference() const override { return true; }
  // The result is `b` minus `a`: for a = 3 and b = 10 it is 7, and Sum(3, 7) gives 10 again.
  void Difference(const T& a, const T& b, T& out) const override { out = WrappingSubtract(b, a); }
  void Sum(const T& a, const T& b, T& out) const override { out = WrappingAdd(a, b); }

  bool CanCompare() const override { return true; }
  bool LessThan(const T& a, const T& b) const override { return a < b; }
  bool Equal(const T& a, const T& b) const override { return a == b; }

  bool CanAdd() const override { return true; }
  void SetZero(T& out) const override { out = 0; }
  void AddTo(const T& a, T& out) const override { out = WrappingAdd(out, a); }
  void SubtractFrom(const T& a, T& out) const override { out = WrappingSubtract(out, a); }

  bool CanScale() const override { return true; }
  void MultiplyBy(int32_t factor, T& out) const override { out = WrappingMultiply(out, factor); }
  // Both the product and the addition wrap.
  void AddScaled(const T& a, int32_t factor, T& out) const override {
    AddTo(WrappingMultiply(a, factor), out);
  }

  size_t ValueSize() const override { return sizeof(T); }
  bool OwnsMemory() const override { return false; }
};

}  // namespace dist_proc::aggregation::internal
