#pragma once

#include <cstddef>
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
  BorrowedDetails(const D* message) : message_(message), present_(message != nullptr) {}

  static BorrowedDetails Serialized(std::string_view bytes) {
    BorrowedDetails details;
    details.serialized_ = bytes;
    details.present_ = true;
    return details;
  }

  // False for none, which is not the same as an empty message.
  explicit operator bool() const { return present_; }

  // Null unless the details are a message.
  const D* message() const { return message_; }
  // Empty unless the details are serialized.
  std::string_view serialized() const { return serialized_; }

 private:
  const D* message_ = nullptr;
  std::string_view serialized_;
  bool present_ = false;
};

}  // namespace lumen::games::metricsrecorder
