#include "handler/multipart_body.h"

#include "faultbay/testing/string_reader.h"
#include "gtest/gtest.h"

namespace faultbay::handler {
namespace {

TEST(MultipartBody, StreamsItsPartsAndLetsNoNameBreakOut) {
  for (const size_t chunk_size : {1, 7, 4096}) {
    test::StringReader file("file\r\nbytes");
    file.position = 3;
    MultipartBody body;
    body.AddField("a\"\r\nX: %\\", "two\r\nlines");
    ASSERT_TRUE(body.AddFile("f", "\".dmp", file));
    const auto headers = body.Headers();

    std::string sent;
    uint8_t chunk[4096];
    while (const FileOperationResult count = body.ReadChunk(chunk, chunk_size)) {
      ASSERT_GT(count, 0);
      sent.append(chunk, chunk + count);
    }

    const std::string& type = headers.at("Content-Type");
    ASSERT_TRUE(type.starts_with("multipart/form-data; boundary="));
    const std::string boundary = "--" + type.substr(type.find('=') + 1);
    EXPECT_EQ(sent, boundary +
                        "\r\nContent-Disposition: form-data; name=\"a%22%0D%0AX: %25%5C\"\r\n"
                        "\r\ntwo\r\nlines\r\n" +
                        boundary +
                        "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"%22.dmp\"\r\n"
                        "Content-Type: application/octet-stream\r\n"
                        "\r\nfile\r\nbytes\r\n" +
                        boundary + "--\r\n");
    EXPECT_EQ(headers.at("Content-Length"), std::to_string(sent.size()));
  }
}

TEST(MultipartBody, FailsWhenAFileShrinks) {
  test::StringReader file("four");
  MultipartBody body;
  ASSERT_TRUE(body.AddFile("f", "f", file));
  file.content.pop_back();
  uint8_t chunk[4096];
  EXPECT_EQ(body.ReadChunk(chunk, sizeof(chunk)), -1);
}

}  // namespace
}  // namespace faultbay::handler
