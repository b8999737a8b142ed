/*
 * Appends bytes to a buffer, with the single-byte and varint writers going through PutBytes, which
 * makes room first.
 */
#include "tessel/util/coding/coder.h"

#include <algorithm>
#include <utility>

#include "absl/log/check.h"
#include "tessel/util/coding/varint.h"

Encoder::~Encoder() { CHECK(buf_ <= limit_); }

void Encoder::PutByte(uint8_t value) {
  const auto byte = static_cast<char>(value);
  PutBytes({&byte, 1});
}

void Encoder::PutBytes(std::string_view bytes) {
  // cmp_less compares the signed room with the unsigned size without converting either.
  if (std::cmp_less(limit_ - buf_, bytes.size())) Grow(bytes.size());
  buf_ = std::ranges::copy(bytes, buf_).out;
}

void Encoder::PutVarint32(uint32_t value) {
  char varint[Varint::kMax32];
  PutBytes({varint, Varint::Encode32(varint, value)});
}

void Encoder::PutVarint64(uint64_t value) {
  char varint[Varint::kMax64];
  PutBytes({varint, Varint::Encode64(varint, value)});
}

void Encoder::Grow(size_t extra) {
  CHECK(growable_) << "No room for " << extra << " more bytes in the encoder's buffer";
  // Doubling keeps the copying cheap over many small writes.
  const size_t capacity = 2 * (bytes().size() + extra);
  auto storage = std::make_unique<char[]>(capacity);
  // The copy comes before the move, which frees the old storage.
  buf_ = std::ranges::copy(bytes(), storage.get()).out;
  storage_ = std::move(storage);
  start_ = storage_.get();
  limit_ = start_ + capacity;
}
