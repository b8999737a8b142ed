#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tessel/util/coding/coder.h"

// Bit streams, least significant bit first. The gamma code of a number v >= 1 with
// n = floor(log2 v) is n one bits, a zero bit, and the n low bits of v.

// Writes bits to an Encoder, which must outlive it.
class BitEncoder {
 public:
  explicit BitEncoder(Encoder* encoder) : encoder_(encoder) {}

  // Writes the low `count` bits of `bits`, at most 32.
  void PutBits(uint32_t bits, int count);
  // `value` is at least 1.
  void PutGamma(uint32_t value);
  // Pads the last byte with zero bits. Until then the Encoder has only the whole bytes.
  void Flush();

  // The number of bits written, padding included.
  uint64_t bit_count() const { return bit_count_; }

 private:
  Encoder* const encoder_;
  uint64_t buffer_ = 0;  // The last bit_count_ % 8 bits.
  uint64_t bit_count_ = 0;
};

// Reads bits from bytes that must outlive it.
class BitDecoder {
 public:
  explicit BitDecoder(std::string_view bytes) : input_(bytes) {}

  // Both fail if the input ends too early, and GetGamma also if the number needs more than 32 bits.
  // `count` is at most 32.
  bool GetBits(int count, uint32_t* bits);
  bool GetGamma(uint32_t* value);

 private:
  std::string_view input_;
  uint64_t buffer_ = 0;
  int buffered_ = 0;
};

// Entry v holds the length of v's gamma code in its top byte and the code below it. Entry 0 is 0.
// The table is built and checked at load.
const std::array<uint32_t, 256>& GammaTable();
