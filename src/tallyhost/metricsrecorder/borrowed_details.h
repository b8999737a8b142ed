#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumen::games::metricsrecorder {

// The details that a recording call lends the recorder: none, a message, or the deterministic
// serialization of a valid message, which stands for that message in every way. Building a message
// takes several allocations. A caller that has the bytes at hand, or can write them cheaply, passes
// those instead: the recorder hashes and compares them as they are and parses a message only when
// it keeps the details. Neither form is copied.
template <typename D>
class BorrowedDetails {
 public:
  BorrowedDetails(std::nullptr_t = nullptr) {}
  BorrowedDetails(const D* message) : data_(message), size_(kMessage) {}

  static BorrowedDetails Serialized(std::string_view bytes) {
    BorrowedDetails details;
    // Empty bytes may have no address, which would make them none.
    details.data_ = bytes.empty() ? "" : bytes.data();
    details.size_ = bytes.size();
    return details;
  }

  // False for none, which is not the same as an empty message.
  explicit operator bool() const { return data_ != nullptr; }

  // Null unless the details are a message.
  const D* message() const { return size_ == kMessage ? static_cast<const D*>(data_) : nullptr; }
  // Empty unless the details are serialized.
  std::string_view serialized() const {
    if (size_ == kMessage) return {};
    return {static_cast<const char*>(data_), size_};
  }

 private:
  // Every recording call passes one, and a larger one measurably slowed even the calls without
  // details. So the size tells a message apart from bytes, which are never this many.
  static constexpr size_t kMessage = SIZE_MAX;

  // Null for none, else the message or the bytes.
  const void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace lumen::games::metricsrecorder
