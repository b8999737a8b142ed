#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "google/protobuf/io/coded_stream.h"

namespace dist_proc::aggregation {

// What aggregators can do with values of type T. Each Can query says whether the operations that
// follow it may be called.
template <typename T>
class Ops {
 public:
  virtual ~Ops() = default;

  // Copy fills a fresh value, Assign overwrites a live one, and Release ends a value's life.
  virtual bool CanCopy() const = 0;
  virtual void Copy(const T& from, T& to) const = 0;
  virtual void Assign(const T& from, T& to) const = 0;
  virtual void Release(T& value) const = 0;

  virtual bool CanSerializeToString() const = 0;
  virtual void SerializeToString(const T& value, std::string& bytes) const = 0;

  virtual bool CanSerializeToStream() const = 0;
  virtual void SerializeToStream(const T& value,
                                 google::protobuf::io::CodedOutputStream& stream) const = 0;
  // Reads a value from the start of `bytes`. Returns the number of bytes used, or -1.
  virtual int Deserialize(std::string_view bytes, T& value) const = 0;

  // Whether serialized values can be told apart when they stand back to back.
  virtual bool IsPackable() const = 0;

  // Sum undoes Difference, which gives b - a.
  virtual bool CanDifference() const = 0;
  virtual void Difference(const T& a, const T& b, T& out) const = 0;
  virtual void Sum(const T& a, const T& b, T& out) const = 0;

  virtual bool CanCompare() const = 0;
  virtual bool LessThan(const T& a, const T& b) const = 0;
  virtual bool Equal(const T& a, const T& b) const = 0;

  virtual bool CanAdd() const = 0;
  virtual void SetZero(T& out) const = 0;
  virtual void AddTo(const T& a, T& out) const = 0;
  virtual void SubtractFrom(const T& a, T& out) const = 0;

  virtual bool CanScale() const = 0;
  virtual void MultiplyBy(int32_t factor, T& out) const = 0;
  virtual void AddScaled(const T& a, int32_t factor, T& out) const = 0;

  // The hash is the same in every process, and never 0 or 1.
  virtual bool CanHash() const = 0;
  virtual uint64_t Hash(const T& a) const = 0;

  virtual size_t ValueSize() const = 0;
  // Gives the id that marks serialized states with values of this type.
  virtual void GetValueType(int32_t& out) const = 0;
  // Whether a value holds memory beyond its ValueSize.
  virtual bool OwnsMemory() const = 0;
};

}  // namespace dist_proc::aggregation
