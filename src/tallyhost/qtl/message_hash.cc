/*
 * Serializes, hashes and compares protobuf messages by their deterministic wire bytes. Small
 * inputs are hashed in one go, while larger ones stream through HashingOutputStream block by
 * block. Equality of two messages lays out the bytes of one and streams the other against them
 * through ComparingOutputStream. ByteSizeLong runs before each serialization, as it fills the
 * cached sizes that the serializer relies on. A message and its serialized form are split by the
 * same size rule, so they hash alike.
 */
#include "qtl/message_hash.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "absl/container/fixed_array.h"
#include "absl/hash/hash.h"
#include "absl/strings/strip.h"
#include "google/protobuf/io/coded_stream.h"
#include "google/protobuf/io/zero_copy_stream.h"
#include "google/protobuf/io/zero_copy_stream_impl_lite.h"

namespace qtl {
namespace {

using ::google::protobuf::MessageLite;
using ::google::protobuf::io::ArrayOutputStream;
using ::google::protobuf::io::CodedOutputStream;
using ::google::protobuf::io::ZeroCopyOutputStream;

constexpr size_t kStackBytes = 1024;
constexpr size_t kScratchBytes = 512;

// The message's cached sizes must be fresh.
bool Serialize(const MessageLite& message, ZeroCopyOutputStream& stream) {
  CodedOutputStream coded(&stream);
  // Sorts map entries, which otherwise come in no fixed order, so that equal messages could yield
  // different bytes.
  coded.SetSerializationDeterministic(true);
  coded.EnableAliasing(true);
  message.SerializeWithCachedSizes(&coded);
  // Hands back the unused tail through BackUp, so that the streams count just the bytes written.
  coded.Trim();
  return !coded.HadError();
}

std::string_view SerializeToArray(const MessageLite& message, char* array, size_t size) {
  ArrayOutputStream stream(array, static_cast<int>(size));
  Serialize(message, stream);
  return {array, size};
}

// Hashes in blocks of a fixed size, so that the result does not depend on how the serializer cuts
// up its output.
class HashingOutputStream final : public ZeroCopyOutputStream {
 public:
  bool Next(void** data, int* size) override {
    if (used_ == kStackBytes) Mix({buffer_, used_});
    *data = buffer_ + used_;
    *size = static_cast<int>(kStackBytes - used_);
    // Counts the whole piece as written, and BackUp takes off the rest. With 1000 bytes used, Next
    // offers 24, and a BackUp of 4 leaves 1020.
    used_ = kStackBytes;
    return true;
  }

  void BackUp(int count) override { used_ -= count; }
  int64_t ByteCount() const override { return hashed_ + used_; }
  bool AllowsAliasing() const override { return true; }

  bool WriteAliasedRaw(const void* data, int size) override {
    std::string_view rest(static_cast<const char*>(data), size);
    // A started block is filled first, to keep the block borders in place. With 1000 bytes used,
    // 3000 more put 24 into the buffer, have two blocks hashed where they lie and leave 928 bytes
    // buffered.
    if (used_ > 0) {
      rest.remove_prefix(Buffer(rest));
      if (used_ < kStackBytes) return true;
      Mix({buffer_, used_});
    }
    for (; rest.size() >= kStackBytes; rest.remove_prefix(kStackBytes)) {
      Mix(rest.substr(0, kStackBytes));
    }
    Buffer(rest);
    return true;
  }

  uint64_t Finish() {
    // The last block, short or full: Next leaves a full one waiting until it is called again.
    if (used_ > 0) Mix({buffer_, used_});
    return state_;
  }

 private:
  // Copies as much as fits and returns how much that was.
  size_t Buffer(std::string_view bytes) {
    const size_t copied = bytes.copy(buffer_ + used_, kStackBytes - used_);
    used_ += copied;
    return copied;
  }

  // Leaves the buffer empty.
  void Mix(std::string_view block) {
    state_ = absl::HashOf(state_, block);
    hashed_ += block.size();
    used_ = 0;
  }

  char buffer_[kStackBytes];
  size_t used_ = 0;
  size_t hashed_ = 0;
  uint64_t state_ = 0;
};

// Compares what is written with the expected bytes, which lie kScratchBytes into a buffer. The
// serializer writes into the part of that buffer which lies before the bytes still expected.
class ComparingOutputStream final : public ZeroCopyOutputStream {
 public:
  ComparingOutputStream(char* buffer, std::string_view expected)
      : buffer_(buffer), expected_(expected) {}

  bool Next(void** data, int* size) override {
    // The piece handed out last must be compared before its space is reused. A mismatch fails the
    // stream, and with it Serialize.
    if (!ComparePending()) return false;
    // Bytes already matched are free to overwrite, so the space grows: 512 at first, 1024 once 512
    // bytes have matched.
    pending_ = expected_.data() - buffer_;
    *data = buffer_;
    *size = static_cast<int>(pending_);
    return true;
  }

  void BackUp(int count) override { pending_ -= count; }
  int64_t ByteCount() const override {
    return expected_.data() - buffer_ - kScratchBytes + pending_;
  }
  bool AllowsAliasing() const override { return true; }

  bool WriteAliasedRaw(const void* data, int size) override {
    return ComparePending() && Compare({static_cast<const char*>(data), static_cast<size_t>(size)});
  }

  bool ComparePending() { return Compare({buffer_, std::exchange(pending_, 0)}); }

 private:
  bool Compare(std::string_view bytes) { return absl::ConsumePrefix(&expected_, bytes); }

  char* const buffer_;
  std::string_view expected_;
  size_t pending_ = 0;
};

}  // namespace

std::string Serialize(const MessageLite& message) {
  std::string bytes(message.ByteSizeLong(), '\0');
  SerializeToArray(message, bytes.data(), bytes.size());
  return bytes;
}

// HashOf is not stable between processes, so neither is this result, which must not be stored or
// sent.
uint64_t MessageHash::operator()(const MessageLite& message) const {
  const size_t size = message.ByteSizeLong();
  if (size == 0) return absl::HashOf(std::string_view());
  if (size <= kStackBytes) {
    char buffer[kStackBytes];
    return (*this)(SerializeToArray(message, buffer, size));
  }
  HashingOutputStream stream;
  Serialize(message, stream);
  return stream.Finish();
}

uint64_t MessageHash::operator()(std::string_view serialized) const {
  // The same limit as for a message, or the two overloads would disagree on equal bytes.
  if (serialized.size() <= kStackBytes) return absl::HashOf(serialized);
  HashingOutputStream stream;
  stream.WriteAliasedRaw(serialized.data(), static_cast<int>(serialized.size()));
  return stream.Finish();
}

bool MessageEquals::operator()(const MessageLite& a, const MessageLite& b) const {
  const size_t size = a.ByteSizeLong();
  // Computing the size of b also refreshes the cached sizes that serializing b needs below.
  if (size != b.ByteSizeLong()) return false;
  if (size == 0) return true;
  // Stays off the heap up to a size of 512, as 512 + 512 just fills the 1024 inline bytes.
  absl::FixedArray<char, kStackBytes> buffer(kScratchBytes + size);
  ComparingOutputStream stream(buffer.data(),
                               SerializeToArray(a, buffer.data() + kScratchBytes, size));
  // The last piece is still pending when Serialize returns, as no Next follows to compare it.
  return Serialize(b, stream) && stream.ComparePending();
}

bool MessageEquals::operator()(const MessageLite& a, std::string_view serialized_b) const {
  const size_t size = a.ByteSizeLong();
  if (size != serialized_b.size()) return false;
  absl::FixedArray<char, kStackBytes> buffer(size);
  return SerializeToArray(a, buffer.data(), size) == serialized_b;
}

}  // namespace qtl
