/*
 * Maps int64 values to varint bytes and back, and to 64-bit hashes, by way of their unsigned two's
 * complement pattern.
 */
#include "dist_proc/aggregation/public/default_ops.h"

#include <string_view>

#include "tessel/util/coding/varint.h"

namespace dist_proc::aggregation {
namespace {

constexpr uint64_t FoldHighBits(uint64_t word, int shift) { return word ^ (word >> shift); }

// MurmurHash64A of the eight bytes of `word`.
uint64_t MurmurHashOfWord(uint64_t word, uint64_t seed) {
  constexpr uint64_t kFactor = 0xC6A4A7935BD1E995;
  const uint64_t scrambled = FoldHighBits(word * kFactor, 47) * kFactor;
  const uint64_t state = (seed ^ (sizeof(word) * kFactor) ^ scrambled) * kFactor;
  return FoldHighBits(FoldHighBits(state, 47) * kFactor, 47);
}

}  // namespace

// A varint carries seven bits a byte, so 5 takes one byte, while a negative value has its top bit
// set and takes all ten.
void BaseDefaultOps::SerializeToString(const T& value, std::string& bytes) const {
  char buffer[Varint::kMax64];
  bytes.assign(buffer, Varint::Encode64(buffer, value));
}

void BaseDefaultOps::SerializeToStream(const T& value,
                                       google::protobuf::io::CodedOutputStream& stream) const {
  stream.WriteVarint64(value);
}

// Returns the number of bytes read, so that a caller can go on behind them, or -1 with `value`
// untouched if the bytes end within a varint.
int BaseDefaultOps::Deserialize(std::string_view bytes, T& value) const {
  uint64_t pattern = 0;
  const char* end = Varint::Parse64WithLimit(bytes.data(), bytes.data() + bytes.size(), &pattern);
  if (end == nullptr) return -1;
  value = static_cast<T>(pattern);
  return static_cast<int>(end - bytes.data());
}

uint64_t BaseDefaultOps::Hash(const T& a) const {
  constexpr uint64_t kFactor = 0x9DDFEA08EB382D69;
  const auto word = static_cast<uint64_t>(a);
  const uint64_t salt = 0xA5B85C5E198ED849 + MurmurHashOfWord(word, 0xEC9B9EE68CF8F8DD);
  uint64_t hash = (word + salt) * kFactor;
  hash = (FoldHighBits(hash, 46) ^ salt) * kFactor;
  hash = FoldHighBits(hash, 47) * kFactor;
  // Keeps 0 and 1 out of the results: they become the two highest numbers, 2^64 - 2 and 2^64 - 1.
  return hash < 2 ? hash | 0xFFFFFFFFFFFFFFFE : hash;
}

}  // namespace dist_proc::aggregation
