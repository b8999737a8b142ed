#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Writes bytes one after another into a contiguous buffer. Running out of room ends the process.
class Encoder {
 public:
  // Writes into storage of its own, which grows as needed.
  Encoder() = default;
  // Writes into the caller's buffer, which must outlive the encoder.
  Encoder(char* buffer, size_t size)
      : start_(buffer), buf_(buffer), limit_(buffer + size), growable_(false) {}
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder();

  void PutByte(uint8_t value);
  void PutBytes(std::string_view bytes);
  void PutVarint32(uint32_t value);
  void PutVarint64(uint64_t value);

  // What has been written. Valid until the next write.
  std::string_view bytes() const { return {start_, buf_}; }

 private:
  void Grow(size_t extra);

  char* start_ = nullptr;
  char* buf_ = nullptr;
  char* limit_ = nullptr;
  std::unique_ptr<char[]> storage_;
  const bool growable_ = true;
};
