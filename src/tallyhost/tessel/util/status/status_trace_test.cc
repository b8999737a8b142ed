/*
 * Checks where a trace begins, which statuses refuse one, which text forms show it, and how saved
 * stacks pile up. Failures from the util factories arrive with a trace of one place, while those
 * from absl's have none, so the choice of factory is part of a test's setup. The last test
 * switches a flag of the whole process.
 */
#include "tessel/util/status/status_trace.h"

#include <sstream>
#include <utility>

#include "absl/flags/declare.h"
#include "absl/flags/flag.h"
#include "absl/strings/cord.h"
#include "absl/strings/str_cat.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessel/util/status/annotate.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_text.h"

ABSL_DECLARE_FLAG(bool, util_status_save_stack_trace);

namespace util {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(StatusTrace, StartsAtTheFactoryAndGrowsInOneCopyOnly) {
  // The sum names the next line, so the factory call must follow directly.
  const std::string here = absl::StrCat(__FILE__, ":", __LINE__ + 1, "\n");
  const absl::Status original = InternalError("m");
  const absl::Status copy = StatusWithSourceLocation(original, {"b.cc", 2});
  EXPECT_EQ(SourceLocationTrace(original), here);
  EXPECT_EQ(SourceLocationTrace(copy), here + "b.cc:2\n");
}

TEST(StatusTrace, NeedsAPlaceAndAMessageOrPayload) {
  EXPECT_EQ(SourceLocationTrace(StatusWithSourceLocation(absl::OkStatus())), "");
  EXPECT_EQ(SourceLocationTrace(StatusWithSourceLocation(InternalError(""))), "");
  // Here the place is what is missing, as the message would let a trace in. The two checks above
  // have a place, but an OK status or a bare code.
  EXPECT_EQ(SourceLocationTrace(InternalError("m", SourceLocation())), "");

  absl::Status status = InternalError("");
  status.SetPayload("url", absl::Cord("x"));
  EXPECT_EQ(SourceLocationTrace(StatusWithSourceLocation(status, {"a.cc", 1})), "a.cc:1\n");
}

TEST(StatusTrace, ShowsInTheFullTextOnlyAndIsNoPayload) {
  absl::Status plain = absl::InternalError("m");
  plain.SetPayload("url", absl::Cord("x"));
  const absl::Status traced = StatusWithSourceLocation(plain, {"a.cc", 1});

  EXPECT_THAT(
      FullStatusText(traced),
      MatchesRegex("INTERNAL: m \\[url='x'\\]\n=== Source Location Trace: === ?\na.cc:1\n"));
  EXPECT_EQ((std::ostringstream() << traced).str(), FullStatusText(traced));
  EXPECT_EQ(traced.ToString(), "INTERNAL: m [url='x']");
  EXPECT_EQ(FullStatusText(plain), plain.ToString());
  EXPECT_EQ(traced, plain);
  // The payload does count for equality, so the match above comes from leaving out the trace
  // alone.
  EXPECT_NE(traced, absl::InternalError("m"));
  traced.ForEachPayload([](std::string_view url, const absl::Cord&) { EXPECT_EQ(url, "url"); });
}

TEST(StatusTrace, LeavesAMovedFromStatusItsMessage) {
  absl::Status status = NotFoundError("m");
  const absl::Status taken = std::move(status);
  AddSourceLocation(status, {"a.cc", 1});  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(FullStatusText(status), "INTERNAL: Status accessed after move.");
  EXPECT_EQ(Annotate(status, "t"), absl::InternalError("Status accessed after move.; t"));
}

TEST(SavedStack, IsAddedByEachRebuildWhileTheFlagIsSet) {
  EXPECT_FALSE(InternalError("m").GetPayload(kStackTraceKey).has_value());
  absl::SetFlag(&FLAGS_util_status_save_stack_trace, true);
  const absl::Status first = InternalError("m");
  const absl::Status second = Annotate(first, "t");
  // Off again before the checks, so that other tests in the process find the flag as it was.
  absl::SetFlag(&FLAGS_util_status_save_stack_trace, false);

  const absl::Cord records = second.GetPayload(kStackTraceKey).value();
  EXPECT_EQ(records.size(), 2u * 168);
  // Annotate adds its stack behind the one from the factory, so the older bytes are a prefix of
  // the newer.
  EXPECT_TRUE(records.StartsWith(first.GetPayload(kStackTraceKey).value()));
  EXPECT_EQ(second.ToString(), "INTERNAL: m; t");
  EXPECT_THAT(FullStatusText(second), HasSubstr("=== Stack Trace: ===\n    @ "));
}

}  // namespace
}  // namespace util
