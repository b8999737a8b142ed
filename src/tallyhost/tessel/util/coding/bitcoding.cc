/*
 * Writes and reads bit streams through a 64-bit buffer and builds a table of gamma codes with that
 * same writer and reader. The writer passes on whole bytes as they fill up, so Flush has to come
 * before the bytes are read.
 */
#include "tessel/util/coding/bitcoding.h"

#include <bit>

#include "absl/log/check.h"

namespace {

// The 64-bit one keeps a shift by 32 defined.
constexpr uint64_t LowBits(int count) { return (uint64_t{1} << count) - 1; }

uint32_t MakeGammaEntry(uint32_t number) {
  Encoder encoder;
  BitEncoder bits(&encoder);
  bits.PutGamma(number);
  // Taken before Flush, which would count the padding as well.
  const auto length = static_cast<int>(bits.bit_count());
  bits.Flush();
  uint32_t value = 0;
  BitDecoder(encoder.bytes()).GetBits(length, &value);
  CHECK((value & 0xffffff) == value);
  return length << 24 | value;
}

void CheckGammaTable(const std::array<uint32_t, 256>& table) {
  char buffer[2048] = {};
  Encoder encoder(buffer, sizeof(buffer));
  BitEncoder bits(&encoder);
  // PutBits masks off the length in the top byte. Entry 0 has length 0 and writes nothing, so
  // decoding starts at 1.
  for (const uint32_t entry : table) bits.PutBits(entry, static_cast<int>(entry >> 24));
  bits.Flush();

  BitDecoder bd(encoder.bytes());
  for (uint32_t i = 1; i < table.size(); ++i) {
    uint32_t v = 0;
    CHECK(bd.GetGamma(&v));
    CHECK(v == i);
  }
}

// Builds the table at load, so that a failed check ends the process then and not at first use.
[[maybe_unused]] const auto& table_built_at_load = GammaTable();

}  // namespace

void BitEncoder::PutBits(uint32_t bits, int count) {
  const auto buffered = static_cast<int>(bit_count_ % 8);
  // At most 7 bits are waiting and 32 are added, so 64 bits suffice. With 5 waiting and 6 added,
  // one byte goes out and 3 bits stay.
  buffer_ |= (bits & LowBits(count)) << buffered;
  for (int bytes = (buffered + count) / 8; bytes > 0; --bytes, buffer_ >>= 8) {
    encoder_->PutByte(static_cast<uint8_t>(buffer_));
  }
  bit_count_ += count;
}

void BitEncoder::PutGamma(uint32_t value) {
  DCHECK_GE(value, 1u);
  const int n = static_cast<int>(std::bit_width(value)) - 1;
  // Writes n ones and, as bit n of LowBits(n) is clear, the zero. For 5, n is 2: the stream gets
  // 1, 1, 0 and then 1, 0.
  PutBits(LowBits(n), n + 1);
  PutBits(value, n);
}

// After 13 bits this adds 3, and on a byte boundary none.
void BitEncoder::Flush() { PutBits(0, static_cast<int>(-bit_count_ % 8)); }

bool BitDecoder::GetBits(int count, uint32_t* bits) {
  // Refills while a whole byte still fits into the 64 bits.
  for (; buffered_ <= 56 && !input_.empty(); buffered_ += 8, input_.remove_prefix(1)) {
    buffer_ |= uint64_t{static_cast<uint8_t>(input_.front())} << buffered_;
  }
  if (buffered_ < count) return false;
  *bits = buffer_ & LowBits(count);
  buffer_ >>= count;
  buffered_ -= count;
  return true;
}

bool BitDecoder::GetGamma(uint32_t* value) {
  uint32_t bits = 0;
  // Here n counts the ones read so far. A 32nd one ends the loop, as the number would need more
  // than 32 bits.
  for (int n = 0; n < 32 && GetBits(1, &bits); ++n) {
    if (bits == 1) continue;
    if (!GetBits(n, &bits)) return false;
    *value = uint32_t{1} << n | bits;
    return true;
  }
  return false;
}

const std::array<uint32_t, 256>& GammaTable() {
  static const auto table = [] {
    std::array<uint32_t, 256> entries = {};
    for (uint32_t v = 1; v < entries.size(); ++v) entries[v] = MakeGammaEntry(v);
    CheckGammaTable(entries);
    return entries;
  }();
  return table;
}
