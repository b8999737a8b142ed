/*
 * Checks that changing a message leaves the rest of a status alone: raw code, error space, foreign
 * payloads and trace. Some cases plant error-space bytes by hand to reach states that
 * MakeErrorSpaceStatus would not produce.
 */
#include "tessel/util/status/annotate.h"

#include <cerrno>
#include <string>
#include <utility>

#include "absl/strings/cord.h"
#include "gtest/gtest.h"
#include "tessel/util/status/error_space_payload.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/status_trace.h"

namespace util {
namespace {

using namespace std::string_view_literals;

absl::Status WithSpacePayload(std::string_view bytes) {
  absl::Status status = absl::AbortedError("old");
  status.SetPayload(kErrorSpaceUrl, absl::Cord(bytes));
  return status;
}

TEST(Annotate, JoinsOnlyWhatIsThere) {
  EXPECT_EQ(Annotate(absl::AbortedError("m"), "t"), absl::AbortedError("m; t"));
  EXPECT_EQ(Annotate(absl::AbortedError(""), "t"), absl::AbortedError("t"));
  EXPECT_EQ(Annotate(absl::AbortedError("m"), ""), absl::AbortedError("m"));
  EXPECT_EQ(Annotate(absl::OkStatus(), "t"), absl::OkStatus());
  EXPECT_EQ(Annotate(absl::Status(absl::StatusCode{20}, "m"), "t").raw_code(), 20);
}

TEST(WithMessage, KeepsEverythingElse) {
  const auto make = [](std::string_view message) {
    // ENOENT would map to NOT_FOUND by default, so kAborted shows whether the given code survives.
    absl::Status status = MakeErrorSpaceStatus(PosixErrorSpace(), ENOENT, message,
                                               absl::StatusCode::kAborted, {"a.cc", 1});
    status.SetPayload("foreign", absl::Cord("bytes"));
    return StatusWithSourceLocation(status, {"b.cc", 2});
  };
  for (const std::string_view message : {"new", ""}) {
    const absl::Status result = WithMessage(make("old"), message);
    // Equality ignores the trace, which is why the next line compares it separately. With an empty
    // message the new status starts no trace, yet the old one must still arrive.
    EXPECT_EQ(result, make(message));
    EXPECT_EQ(SourceLocationTrace(result), "a.cc:1\nb.cc:2\n");
  }
}

TEST(WithMessage, MovesAnUnregisteredSpaceToTheUnknownOne) {
  EXPECT_EQ(WithMessage(WithSpacePayload("\x08\x07\x12\x01x"), "new"),
            MakeErrorSpaceStatus(UnknownErrorSpace(), 7, "new", absl::StatusCode::kAborted));
}

TEST(WithMessage, NeverTurnsAFailureIntoOk) {
  // The sv suffix keeps the zero byte. Without it the payload would end after \x08, be refused as
  // unreadable, and never reach the check for code 0.
  EXPECT_EQ(WithMessage(WithSpacePayload("\x08\x00\x12\x01x"sv), "new"), absl::AbortedError("new"));
}

}  // namespace
}  // namespace util
