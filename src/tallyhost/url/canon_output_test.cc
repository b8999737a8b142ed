/*
 * Checks how output buffers grow, rewind and keep their content, and what happens to appends at
 * the size limit.
 */
#include "url/canon_output.h"

#include <string>

#include "gtest/gtest.h"
#include "url/canon_url.h"

namespace url {
namespace {

// Claims to be nearly as large as a buffer can get, and full.
class FullOutput final : public CanonOutput {
 public:
  // Doubling this capacity of 0x20000000 gives 0x40000000, one more than kMaxCapacity, so an
  // append is dropped before Resize is called and the null storage is never written.
  FullOutput() {
    UseStorage(nullptr, kMaxCapacity / 2 + 1);
    SetLength(capacity());
  }
  void Resize(int32_t) override { ADD_FAILURE() << "grew beyond the limit"; }
};

TEST(CanonOutput, DoublesUntilTheUnitsFit) {
  std::string text;
  StdStringCanonOutput output(text);
  output.Append('a');
  EXPECT_EQ(output.capacity(), 32);
  output.Append(std::string(31, 'b'));
  EXPECT_EQ(output.capacity(), 32);
  // This needs 1 + 31 + 100 = 132 units, so the capacity doubles from 32 past 64 and 128 to 256.
  output.Append(std::string(100, 'c'));
  EXPECT_EQ(output.capacity(), 256);
  output.SetLength(3);
  output.Complete();
  EXPECT_EQ(text, "abb");
}

TEST(CanonOutput, AppendsToWhatAStringHolds) {
  std::string text = "ab";
  StdStringCanonOutput output(text);
  output.Append('c');
  output.Complete();
  EXPECT_EQ(text, "abc");
}

TEST(CanonOutput, KeepsWhatFitsWhenItMoves) {
  RawCanonOutputW<2> output;
  for (const char16_t unit : std::u16string_view(u"abcde")) output.Append(unit);
  EXPECT_TRUE(output.view() == u"abcde");
  output.Resize(3);
  EXPECT_TRUE(output.view() == u"abc");
}

TEST(CanonOutput, DropsWhatExceedsTheLimitAndMakesTheUrlInvalid) {
  FullOutput output;
  UrlComponents written;
  // The 11 bytes are below the claimed capacity, so CanonicalizeUrl does not resize up front.
  EXPECT_FALSE(CanonicalizeUrl("about:blank", /*trim_path_url_end=*/true, output, written));
  EXPECT_TRUE(output.overflowed());
  EXPECT_EQ(output.length(), output.capacity());
}

}  // namespace
}  // namespace url
