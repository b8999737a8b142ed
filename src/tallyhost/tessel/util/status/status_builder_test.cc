/*
 * Converts builders and checks the message, the trace and the recorded log lines, and then the
 * values and failures that the status macros return. The counts, periods and verbosity of call
 * sites last for the whole process, so the tests of counts and periods use line numbers of their
 * own, such as 20 and 30. Builder makes the failures, and Logs tells whether converting one
 * reached the recorder.
 */
#include "tessel/util/status/status_builder.h"

#include <memory>
#include <vector>

#include "absl/log/globals.h"
#include "absl/status/statusor.h"
#include "absl/strings/str_cat.h"
#include "base/allocation_counter.h"
#include "base/log_recorder.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessel/util/status/status.h"
#include "tessel/util/status/status_macros.h"
#include "tessel/util/status/status_trace.h"

namespace util {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using ::testing::StartsWith;
using enum absl::LogSeverity;

// One array, hence one address, so that builders at equal lines share an entry in the table of
// call sites. Log lines show just "here.cc", and SetVLogLevel matches "here".
constexpr char kFile[] = "dir/here.cc";

// A builder at `line` of kFile, for a failure made elsewhere.
StatusBuilder Builder(uint32_t line = 10) {
  return StatusBuilder(InternalError("m", {"origin.cc", 1}), {kFile, line});
}

class StatusBuilderTest : public testing::Test {
 protected:
  bool Logs(const StatusBuilder& builder) {
    builder.IgnoreError();
    // Take also empties the recorder, so the next answer starts afresh. A line sent to a sink
    // alone does not count.
    return !log_.Take().empty();
  }

  base::ScopedLogRecorder log_;
};

TEST_F(StatusBuilderTest, JoinsTheTextAndExtendsTheTrace) {
  const std::pair<absl::Status, const char*> cases[] = {
      {Builder(), "m"},
      {Builder() << "t" << 1, "m; t1"},
      {Builder().SetAppend() << "t", "mt"},
      {Builder().SetPrepend() << "t", "tm"},
      {Builder() << "", "m"},
  };
  for (const auto& [status, message] : cases) {
    EXPECT_EQ(status, absl::InternalError(message));
    EXPECT_EQ(SourceLocationTrace(status), "origin.cc:1\ndir/here.cc:10\n");
  }
  EXPECT_THAT(log_.Take(), IsEmpty());
}

TEST_F(StatusBuilderTest, StaysUsableAfterACopyingConversion) {
  StatusBuilder builder = Builder();
  EXPECT_EQ(absl::Status(builder << "a").message(), "m; a");
  // The stream still holds "a", so the new text joins it as "ab" behind a single "; ". The kept
  // status did not take on the place of the first conversion, so here.cc:10 appears once in the
  // last trace.
  builder << "b";
  const absl::Status last = std::move(builder);
  EXPECT_EQ(last.message(), "m; ab");
  EXPECT_EQ(SourceLocationTrace(last), "origin.cc:1\ndir/here.cc:10\n");
}

TEST_F(StatusBuilderTest, LogsAtItsOwnPlaceBeforeAddingThatToTheTrace) {
  (Builder().Log(kError) << "t").IgnoreError();
  EXPECT_THAT(
      log_.Take(),
      ElementsAre(MatchesRegex(
          "ERROR here.cc:10\\] INTERNAL: m; t\n=== Source Location Trace: === ?\norigin.cc:1\n")));

  // 7 lies above the known severities and becomes ERROR; -1 lies below them and becomes INFO.
  Builder().Log(absl::LogSeverity{7}).IgnoreError();
  Builder().Log(absl::LogSeverity{-1}).IgnoreError();
  Builder().Log(kInfo).EmitStackTrace().IgnoreError();
  EXPECT_THAT(log_.Take(), ElementsAre(StartsWith("ERROR"), StartsWith("INFO"),
                                       HasSubstr("\nStack trace:\n    @ ")));
  EXPECT_DEATH(Builder().Log(kFatal).IgnoreError(), "INTERNAL: m");
}

TEST_F(StatusBuilderTest, IsSilentForOkAndWithoutAConversion) {
  EXPECT_EQ(absl::Status(StatusBuilder(absl::OkStatus()).Log(kError) << "t"), absl::OkStatus());
  Builder().Log(kError) << "t";
  EXPECT_THAT(log_.Take(), IsEmpty());
}

TEST_F(StatusBuilderTest, CountsCallsForEachPlace) {
  std::vector<int> logged;
  for (int call = 1; call <= 8; ++call) {
    if (Logs(Builder(20).LogEveryN(kInfo, 3))) logged.push_back(call);
    EXPECT_TRUE(Logs(Builder(21).LogEveryN(kInfo, 0)));
  }
  EXPECT_THAT(logged, ElementsAre(1, 4, 7));
}

TEST_F(StatusBuilderTest, KeepsAPeriodForEachPlace) {
  // This sets the next line an hour ahead, so the call after it is silent.
  EXPECT_TRUE(Logs(Builder(30).LogEvery(kInfo, absl::Hours(1))));
  EXPECT_FALSE(Logs(Builder(30).LogEvery(kInfo, absl::Hours(1))));
  // A period that is already over.
  EXPECT_TRUE(Logs(Builder(31).LogEvery(kInfo, -absl::Hours(1))));
  EXPECT_TRUE(Logs(Builder(31).LogEvery(kInfo, -absl::Hours(1))));
}

TEST_F(StatusBuilderTest, FollowsTheVerbosityOfItsFile) {
  EXPECT_FALSE(Logs(Builder().VLog(2)));
  // The first VLog has already made the file's entry, so this shows that an existing entry follows
  // a later change of level. The last builder below belongs to this test file, whose name does not
  // match "here".
  absl::SetVLogLevel("here", 2);
  EXPECT_TRUE(Logs(Builder().VLog(2)));
  EXPECT_FALSE(Logs(Builder().VLog(3)));
  EXPECT_FALSE(Logs(StatusBuilder(InternalError("m")).VLog(2)));
}

TEST_F(StatusBuilderTest, LogsToASinkAsWellOrInstead) {
  base::LogRecorder sink;
  EXPECT_TRUE(Logs(Builder().Log(kInfo).AlsoOutputToSink(&sink)));
  EXPECT_FALSE(Logs(Builder().Log(kInfo).OnlyOutputToSink(&sink)));
  EXPECT_FALSE(Logs(Builder().Log(kInfo).OnlyOutputToSink(nullptr)));
  EXPECT_THAT(sink.Take(), SizeIs(2));
}

#ifdef _WIN32
TEST_F(StatusBuilderTest, AllocatesNothingForOk) {
  EXPECT_EQ(base::CountAllocations([] {
              (StatusBuilder(absl::OkStatus()).LogEveryN(kError, 2)
               << "a text too long for a small string")
                  .IgnoreError();
            }),
            0u);
}
#endif

// Has to stay directly above Sum, with Sum's two macros on the two lines after its signature,
// because the expected traces count from here. A line put in between, even a comment, breaks them.
constexpr int kSumLine = __LINE__ + 1;
absl::StatusOr<int> Sum(absl::Status check, absl::StatusOr<std::unique_ptr<int>> term) {
  RETURN_IF_ERROR(check) << "checking";
  ASSIGN_OR_RETURN(const std::unique_ptr<int> value, std::move(term));
  return *value + 1;
}

TEST(StatusMacros, ReturnFailuresWithTheirOwnLine) {
  EXPECT_EQ(Sum(absl::OkStatus(), std::make_unique<int>(2)).value(), 3);

  // Both arguments fail, and the check returns first. Errors from absl's own factories start
  // without a trace, so the macro's line stands alone in it.
  const absl::Status checked = Sum(absl::AbortedError("a"), absl::NotFoundError("b")).status();
  EXPECT_EQ(checked, absl::AbortedError("a; checking"));
  EXPECT_EQ(SourceLocationTrace(checked), absl::StrCat(__FILE__, ":", kSumLine + 1, "\n"));

  const absl::Status assigned = Sum(absl::OkStatus(), absl::NotFoundError("b")).status();
  EXPECT_EQ(assigned, absl::NotFoundError("b"));
  EXPECT_EQ(SourceLocationTrace(assigned), absl::StrCat(__FILE__, ":", kSumLine + 2, "\n"));
}

}  // namespace
}  // namespace util
