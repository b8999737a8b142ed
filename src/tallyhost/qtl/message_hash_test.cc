/*
 * Checks the message functors against a separately written deterministic serialization.
 * ExpectSameKey puts two messages through equality, hashing and Serialize, in message and in
 * serialized form, and Texts builds inputs of a chosen size. The tests vary the size, the pieces
 * in which the bytes arrive and the order of map entries, and on Windows count heap allocations.
 */
#include "qtl/message_hash.h"

#include <string>

#include "base/allocation_counter.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/io/coded_stream.h"
#include "google/protobuf/io/zero_copy_stream_impl_lite.h"
#include "google/protobuf/struct.pb.h"
#include "gtest/gtest.h"

namespace qtl {
namespace {

using ::google::protobuf::FileDescriptorProto;
using ::google::protobuf::MessageLite;

std::string Deterministic(const MessageLite& message) {
  std::string bytes;
  // SerializeWithCachedSizes relies on the sizes that this call caches, so it has to come first.
  message.ByteSizeLong();
  {
    // The coded stream gives back its unused buffer space when it is destroyed. Until this block
    // ends, `bytes` may therefore be longer than the message.
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeWithCachedSizes(&coded);
  }
  return bytes;
}

// Also with b given serialized, which must make no difference.
void ExpectSameKey(const MessageLite& a, const MessageLite& b, bool same) {
  EXPECT_EQ(MessageEquals()(a, b), same);
  EXPECT_EQ(MessageHash()(a) == MessageHash()(b), same);
  const std::string serialized_b = Deterministic(b);
  EXPECT_EQ(Serialize(b), serialized_b);
  EXPECT_EQ(MessageEquals()(a, serialized_b), same);
  EXPECT_EQ(MessageHash()(a) == MessageHash()(serialized_b), same);
}

// A message of `count` texts of `length` bytes. The serializer copies short texts and passes long
// ones by reference.
FileDescriptorProto Texts(int count, int length) {
  FileDescriptorProto message;
  for (int i = 0; i < count; ++i)
    message.add_dependency(std::string(length, static_cast<char>('a' + i % 26)));
  return message;
}

TEST(MessageKey, DependsOnEveryByteWhateverTheSize) {
  // A text of 509 bytes makes a message of 512, with one byte for the tag and two for the length.
  // So 509 and 510 lie on either side of the 512-byte limit of MessageEquals, and 1021 and 1022 on
  // either side of 1024.
  constexpr struct {
    int count;
    int length;
  } kShapes[] = {{1, 1},    {1, 509},  {1, 510}, {1, 1021}, {1, 1022},
                 {1, 2045}, {2, 3000}, {5, 600}, {400, 6}};
  for (const auto [count, length] : kShapes) {
    SCOPED_TRACE(testing::Message() << count << " x " << length);
    const FileDescriptorProto original = Texts(count, length);
    FileDescriptorProto other = original;
    ExpectSameKey(original, other, true);
    for (std::string& text : *other.mutable_dependency()) {
      for (char& byte : text) {
        // Changes one byte but not the length. The second flip restores it for the next round.
        byte ^= 1;
        ExpectSameKey(original, other, false);
        byte ^= 1;
      }
      ASSERT_FALSE(HasFailure());
    }
    // The original's bytes are a prefix of these, so comparing just the shorter length would find
    // them equal.
    ExpectSameKey(original, Texts(count + 1, length), false);
  }
  ExpectSameKey(Texts(0, 0), Texts(0, 0), true);
}

TEST(MessageKey, DependsOnTheBytesAlone) {
  // As unknown fields, the same bytes reach the stream in other pieces.
  const FileDescriptorProto known = Texts(7, 900);
  // Struct has no field with the number of `dependency`, so parsing keeps the texts as unknown
  // fields.
  google::protobuf::Struct unknown;
  ASSERT_TRUE(unknown.ParseFromString(known.SerializeAsString()));
  ExpectSameKey(known, unknown, true);
}

TEST(MessageKey, IgnoresTheOrderOfAMap) {
  for (const int size : {10, 300}) {
    // Both maps get the same entries, inserted in opposite orders. Deterministic serialization
    // sorts them by key.
    google::protobuf::Struct up, down;
    for (int i = 0; i < size; ++i) {
      (*up.mutable_fields())[std::to_string(i)].set_bool_value(true);
      (*down.mutable_fields())[std::to_string(size - 1 - i)].set_bool_value(true);
    }
    ExpectSameKey(up, down, true);
  }
}

#ifdef _WIN32
TEST(MessageKey, NeedsNoHeapForSmallMessages) {
  const FileDescriptorProto small = Texts(1, 509);
  const FileDescriptorProto large = Texts(1, 510);
  ASSERT_EQ(small.ByteSizeLong(), 512u);
  EXPECT_EQ(base::CountAllocations([&] { MessageEquals()(small, small); }), 0u);
  EXPECT_EQ(base::CountAllocations([&] { MessageEquals()(large, large); }), 1u);
  // Hashing must stay off the heap for large messages too, here one of 8127 bytes.
  for (const FileDescriptorProto& message : {small, Texts(9, 900)}) {
    EXPECT_EQ(base::CountAllocations([&] { MessageHash()(message); }), 0u);
    const std::string serialized = Deterministic(message);
    EXPECT_EQ(base::CountAllocations([&] { MessageHash()(serialized); }), 0u);
  }
  const FileDescriptorProto largest = Texts(1, 1021);
  ASSERT_EQ(largest.ByteSizeLong(), 1024u);
  const std::string serialized = Deterministic(largest);
  EXPECT_EQ(base::CountAllocations([&] { MessageEquals()(largest, serialized); }), 0u);
}
#endif

}  // namespace
}  // namespace qtl
