/*
 * Tests the error-space payload from both ends: hand-written bytes go through the parser, and
 * written payloads are compared byte for byte or read back by the generated protobuf class. The
 * last test follows space and code through a whole status, including one whose payload is damaged.
 */
#include "tessel/util/status/error_space_payload.h"

#include <cerrno>

#include "absl/strings/str_cat.h"
#include "gtest/gtest.h"
#include "tessel/util/status/payload_keys.h"
#include "util/task/error_space_payload.pb.h"

namespace util {
namespace {

// The second case repeats both fields, and the last of each wins: name y and code -1. The refused
// ones include a missing field, a varint cut short or above 32 bits, a name longer than the rest,
// and an unknown tag.
TEST(ErrorSpacePayload, ParsesOnlyCodesAndNames) {
  constexpr struct {
    std::string_view bytes;
    std::string_view expected;
  } kCases[] = {
      {"\x08\x05\x12\x03xyz", "xyz 5"},
      {"\x12\x01x\x08\x01\x08\xFF\xFF\xFF\xFF\x0F\x12\x01y", "y -1"},
      {"", "refused"},
      {"\x12\x03xyz", "refused"},
      {"\x08\x05", "refused"},
      {"\x12\x01x\x08", "refused"},
      {"\x12\x01x\x08\x80", "refused"},
      {"\x12\x01x\x08\x80\x80\x80\x80\x10", "refused"},
      {"\x08\x05\x12\x04xyz", "refused"},
      {"\x08\x05\x12\xFF\xFF\xFF\xFF\x0Fx", "refused"},
      {"\x08\x05\x12\x01x\x18\x01", "refused"},
  };
  for (const auto& [bytes, expected] : kCases) {
    const std::optional<NamedErrorCode> named = ParseErrorSpacePayload(absl::Cord(bytes));
    EXPECT_EQ(named ? absl::StrCat(named->space_name, " ", named->code) : "refused", expected)
        << testing::PrintToString(bytes);
  }
}

TEST(ErrorSpacePayload, WritesANegativeCodeInFiveBytes) {
  const absl::Status status = MakeErrorSpaceStatus(UnknownErrorSpace(), -1, "m");
  // \x11 is 17, the length of the name that follows.
  EXPECT_EQ(status.GetPayload(kErrorSpaceUrl), "\x08\xFF\xFF\xFF\xFF\x0F\x12\x11UnknownErrorSpace");
}

TEST(ErrorSpacePayload, IsReadByTheGeneratedClassEvenWithALongName) {
  // 300 characters exceed the writer's 128-byte inline buffer and need a length varint of two
  // bytes.
  const std::string name(300, 'n');
  // Maps every code to OK, so the status must come out as UNKNOWN instead.
  const ErrorSpace space(name, CanonicalCodeString, [](int32_t) { return absl::StatusCode::kOk; });
  const absl::Status status = MakeErrorSpaceStatus(&space, -9, "m");
  EXPECT_EQ(status.code(), absl::StatusCode::kUnknown);

  ErrorSpacePayload message;
  ASSERT_TRUE(message.ParseFromString(std::string(status.GetPayload(kErrorSpaceUrl).value())));
  EXPECT_EQ(message.code(), -9);
  EXPECT_EQ(message.space(), name);
}

TEST(ErrorSpacePayload, CarriesSpaceAndCodeBesideTheCanonicalCode) {
  EXPECT_TRUE(MakeErrorSpaceStatus(PosixErrorSpace(), 0, "m").ok());
  EXPECT_EQ(MakeErrorSpaceStatus(CanonicalErrorSpace(), 5, "m"), absl::NotFoundError("m"));
  EXPECT_EQ(MakeErrorSpaceStatus(PosixErrorSpace(), ENOENT, "m").code(),
            absl::StatusCode::kNotFound);

  absl::Status status =
      MakeErrorSpaceStatus(PosixErrorSpace(), ENOENT, "m", absl::StatusCode::kAborted);
  EXPECT_EQ(std::get<std::string>(GetErrorSpaceAndCode(status).space), "util::PosixErrorSpace");
  EXPECT_EQ(GetErrorSpaceAndCode(status).code, ENOENT);

  // The first letter is not a known tag, so the payload is refused and the status counts as
  // canonical, with its raw code.
  status.SetPayload(kErrorSpaceUrl, absl::Cord("damaged"));
  EXPECT_EQ(std::get<const ErrorSpace*>(GetErrorSpaceAndCode(status).space), CanonicalErrorSpace());
  EXPECT_EQ(GetErrorSpaceAndCode(status).code, static_cast<int>(absl::StatusCode::kAborted));
}

}  // namespace
}  // namespace util
