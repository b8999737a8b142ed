#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "url/url_components.h"

namespace url {

// A growing buffer of bytes (char) or UTF-16 units (char16_t) that canonical text is written to.
// Subclasses provide the storage. Not thread-safe.
template <typename Unit>
class CanonOutputT {
 public:
  using View = std::basic_string_view<Unit>;

  // An append that would take the capacity beyond this is dropped.
  static constexpr int32_t kMaxCapacity = 0x3FFFFFFF;

  CanonOutputT(const CanonOutputT&) = delete;
  CanonOutputT& operator=(const CanonOutputT&) = delete;
  virtual ~CanonOutputT() = default;

  // Changes the capacity and keeps as much of the content as fits.
  virtual void Resize(int32_t capacity) = 0;

  int32_t capacity() const { return capacity_; }
  int32_t length() const { return length_; }

  // Whether an append was ever dropped, so that the content is incomplete.
  bool overflowed() const { return overflowed_; }

  // These two hold until the next append or resize.
  Unit* data() { return storage_; }
  View view() const { return View(storage_, length_); }

  // The range of everything written since the length was `begin`.
  ComponentRange RangeFrom(int32_t begin) const { return ComponentRange::Between(begin, length_); }

  // Rewinds, or adopts units that were stored through data(). At most the capacity.
  void SetLength(int32_t length) { length_ = length; }

  void Append(Unit unit) {
    if (MakeRoom(1)) storage_[length_++] = unit;
  }

  // Appends all of the units or none. They must not lie in this buffer.
  void Append(View units) {
    if (!MakeRoom(units.size())) return;
    std::ranges::copy(units, storage_ + length_);
    length_ += static_cast<int32_t>(units.size());
  }

 protected:
  CanonOutputT() = default;

  void UseStorage(Unit* storage, int32_t capacity) {
    storage_ = storage;
    capacity_ = capacity;
    length_ = std::min(length_, capacity);
  }

 private:
  bool MakeRoom(size_t count) {
    return count <= static_cast<size_t>(capacity_ - length_) || GrowToHold(length_ + count);
  }

  bool GrowToHold(size_t count) {
    size_t candidate = 2 * static_cast<size_t>(capacity_ == 0 ? 16 : capacity_);
    while (candidate < count && candidate <= kMaxCapacity) candidate *= 2;
    if (candidate > kMaxCapacity) {
      overflowed_ = true;
      return false;
    }
    Resize(static_cast<int32_t>(candidate));
    return true;
  }

  Unit* storage_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  bool overflowed_ = false;
};

using CanonOutput = CanonOutputT<char>;
using CanonOutputW = CanonOutputT<char16_t>;

// Keeps `N` units inside the object and moves to the heap when it needs more.
template <typename Unit, int32_t N>
class RawCanonOutputT final : public CanonOutputT<Unit> {
 public:
  RawCanonOutputT() { this->UseStorage(inline_units_, N); }

  void Resize(int32_t capacity) override {
    auto units = std::make_unique_for_overwrite<Unit[]>(capacity);
    this->view().copy(units.get(), capacity);
    heap_units_ = std::move(units);
    this->UseStorage(heap_units_.get(), capacity);
  }

 private:
  Unit inline_units_[N];
  std::unique_ptr<Unit[]> heap_units_;
};

template <int32_t N>
using RawCanonOutput = RawCanonOutputT<char, N>;
template <int32_t N>
using RawCanonOutputW = RawCanonOutputT<char16_t, N>;

// Appends to a string, which must outlive it and is only meaningful again after Complete().
class StdStringCanonOutput final : public CanonOutput {
 public:
  explicit StdStringCanonOutput(std::string& target) : target_(target) {
    UseStorage(target_.data(), static_cast<int32_t>(target_.size()));
    SetLength(capacity());
  }

  void Resize(int32_t capacity) override {
    target_.resize(capacity);
    UseStorage(target_.data(), capacity);
  }

  // Cuts the string down to what was written.
  void Complete() { Resize(length()); }

 private:
  std::string& target_;
};

}  // namespace url
