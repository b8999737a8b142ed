#pragma once

#include <memory>
#include <utility>

namespace url {

// An optional value on the heap, which lets a type hold another of its own kind. Copies are deep.
template <typename T>
class ValuePtr {
 public:
  ValuePtr() = default;
  explicit ValuePtr(T value) : value_(std::make_unique<T>(std::move(value))) {}
  ValuePtr(const ValuePtr& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
  ValuePtr(ValuePtr&&) = default;

  ValuePtr& operator=(ValuePtr other) noexcept {
    value_.swap(other.value_);
    return *this;
  }

  explicit operator bool() const { return value_ != nullptr; }
  const T* get() const { return value_.get(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return get(); }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace url
