#include "handler/user_streams.h"

#include <dbghelp.h>

#include "faultbay/testing/string_reader.h"
#include "gtest/gtest.h"

namespace faultbay::handler {
namespace {

using namespace std::string_literals;

// A minidump whose second stream is `stream`.
std::string DumpWith(const std::string& stream) {
  struct {
    MINIDUMP_HEADER header = {};
    MINIDUMP_DIRECTORY directory[2] = {};
  } start;
  start.header.Signature = 0x504D444D;
  start.header.NumberOfStreams = 2;
  start.header.StreamDirectoryRva = sizeof(start.header);
  start.directory[1] = {kAnnotationStreamType,
                        {static_cast<ULONG32>(stream.size()), sizeof(start)}};
  return std::string(reinterpret_cast<const char*>(&start), sizeof(start)) + stream;
}

std::optional<Annotations> ReadFrom(std::string dump) {
  test::StringReader file(std::move(dump));
  return ReadAnnotationStream(file);
}

TEST(AnnotationStream, IsReadBackWholeOrNotAtAll) {
  const Annotations annotations = {{"empty", ""}, {"key", "a\0b"s}};
  const std::string stream = EncodeAnnotationStream(annotations);
  const std::string dump = DumpWith(stream);
  EXPECT_EQ(ReadFrom(dump), annotations);

  for (size_t size = 0; size < stream.size(); ++size) {
    EXPECT_FALSE(ReadFrom(DumpWith(stream.substr(0, size)))) << size;
  }
  for (size_t size = 0; size < dump.size(); ++size) {
    EXPECT_FALSE(ReadFrom(dump.substr(0, size))) << size;
  }
  // The signature, the directory's place, the stream's type, size and place, the count of pairs and
  // the first key's size.
  for (const size_t offset : {0, 12, 44, 48, 52, 56, 60}) {
    EXPECT_FALSE(ReadFrom(std::string(dump).replace(offset, 4, 4, '\xff'))) << offset;
  }
}

}  // namespace
}  // namespace faultbay::handler
