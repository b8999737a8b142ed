#include <memory>
#include <string>
#include <vector>

#include "absl/log/check.h"
#include "absl/strings/escaping.h"
#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using SessionTest = IdleRecorderTest;
using std::string_literals::operator""s;

constexpr char kFlagA[] = R"(static_flags { enabled_static_flag_names: "a" })";
constexpr char kFlagB[] = R"(static_flags { enabled_static_flag_names: "b" })";

TEST_F(SessionTest, MergesReplaceOnlyTheFlagsAndTheLiveGames) {
  for (const char* text : {kFlagA, kFlagB, ""}) {
    recorder_.MergeSessionInvariants(FromText<SessionInvariants>(text));
  }
  EXPECT_EQ(recorder_.GetSessionInvariants().ShortDebugString(), kFlagB);

  for (const char* text : {"live_games_state { live_games {} live_games {} "
                           "is_multi_window_enabled: true } onboarded_accounts: 1",
                           "live_games_state { live_games {} }", "emulator_refresh_rate: 60"}) {
    recorder_.MergeGlobalState(FromText<GlobalState>(text));
  }
  EXPECT_EQ(recorder_.GetGlobalState().ShortDebugString(),
            "live_games_state { live_games { } } emulator_refresh_rate: 60 onboarded_accounts: 1");
}

// Field 99 varint `value`, which neither message knows, at the top and inside field 2, which each
// knows as a message whose schema does not know 99 either.
template <typename Message>
Message WithNewerField(char value) {
  const std::string newer = {'\x98', '\x06', value};
  Message message;
  CHECK(message.ParseFromString(newer + "\x12\x03" + newer));
  return message;
}

TEST_F(SessionTest, MergesKeepOnlyTheLatestValueOfAFieldOfANewerSchema) {
  for (int i = 0; i < 3; ++i) {
    recorder_.MergeSessionInvariants(WithNewerField<SessionInvariants>(1));
    recorder_.MergeGlobalState(WithNewerField<GlobalState>(1));
  }
  EXPECT_EQ(recorder_.GetSessionInvariants().SerializeAsString(),
            WithNewerField<SessionInvariants>(1).SerializeAsString());
  EXPECT_EQ(recorder_.GetGlobalState().SerializeAsString(),
            WithNewerField<GlobalState>(1).SerializeAsString());

  recorder_.MergeSessionInvariants(WithNewerField<SessionInvariants>(2));
  recorder_.MergeSessionInvariants(FromText<SessionInvariants>(kFlagA));
  recorder_.MergeGlobalState(WithNewerField<GlobalState>(2));
  SessionInvariants expected = WithNewerField<SessionInvariants>(2);
  expected.MergeFrom(FromText<SessionInvariants>(kFlagA));
  EXPECT_EQ(recorder_.GetSessionInvariants().SerializeAsString(), expected.SerializeAsString());
  EXPECT_EQ(recorder_.GetGlobalState().SerializeAsString(),
            WithNewerField<GlobalState>(2).SerializeAsString());
}

// The messages that each merge brings, as bytes, and what the merged message is then.
struct Merges {
  std::vector<std::string> merged;
  std::string expected;
};

class MergeTest : public RecorderTest {
 protected:
  // Merges each message into a new recorder's, and checks what that is then.
  template <typename Message>
  void ExpectMerged(const Merges& merges, void (SablewickRecorder::*merge)(const Message&),
                    Message (SablewickRecorder::*get)()) {
    SCOPED_TRACE(absl::BytesToHexString(merges.expected));
    SablewickRecorder recorder(
        std::make_unique<SablewickRecordManager>(), NewQueue, [this] { return NewTransport(); },
        &clock_, &clock_);
    for (const std::string& bytes : merges.merged) {
      Message message;
      ASSERT_TRUE(message.ParseFromString(bytes));
      (recorder.*merge)(message);
    }
    EXPECT_EQ(absl::BytesToHexString((recorder.*get)().SerializeAsString()),
              absl::BytesToHexString(merges.expected));
  }
};

// A value that the schema does not know stays among the unknown fields, which are written after the
// known ones. Once a later message sets the field to a known value, that is all that may remain.
TEST_F(MergeTest, AKnownValueReplacesAnUnknownOneAtAnyDepth) {
  const Merges kInvariants[] = {
      // machine_tier 9, then 2.
      {{"\x58\x09"s, "\x58\x02"s}, "\x58\x02"s},
      // 2, then 9, which a reader that knows it takes, then 3.
      {{"\x58\x02"s, "\x58\x09"s}, "\x58\x02\x58\x09"s},
      {{"\x58\x02"s, "\x58\x09"s, "\x58\x03"s}, "\x58\x03"s},
      // gpu { gpu_driver_currentness 7 }, then 4, beside a name that stays.
      {{"\x22\x05\x0a\x01g\x30\x07"s, "\x22\x02\x30\x04"s}, "\x22\x05\x0a\x01g\x30\x04"s},
      // release { release_channel }, and static_flags whose names are replaced, sent as a varint.
      {{"\x12\x02\x10\x63\x68\x01"s, "\x12\x02\x10\x02\x6a\x03\x0a\x01\x61"s},
       "\x12\x02\x10\x02\x6a\x03\x0a\x01\x61"s},
      // Both ways in one message: the order is lost, and the known value is kept.
      {{"\x58\x09\x58\x02"s}, "\x58\x02"s},
  };
  for (const Merges& merges : kInvariants) {
    ExpectMerged(merges, &SablewickRecorder::MergeSessionInvariants,
                 &SablewickRecorder::GetSessionInvariants);
  }

  const Merges kGlobalStates[] = {
      // vm_snapshot_state { status 3 }, then 1.
      {{"\x12\x02\x08\x03"s, "\x12\x02\x08\x01"s}, "\x12\x02\x08\x01"s},
      // A live game whose maximum_fps_setting comes as bytes and as a number.
      {{"\x0a\x06\x0a\x04\x1a\x00\x18\x3c"s}, "\x0a\x04\x0a\x02\x18\x3c"s},
      // onboarded_accounts as bytes, then as a number.
      {{"\x22\x00\x18\x3c"s, "\x20\x01"s}, "\x18\x3c\x20\x01"s},
  };
  for (const Merges& merges : kGlobalStates) {
    ExpectMerged(merges, &SablewickRecorder::MergeGlobalState, &SablewickRecorder::GetGlobalState);
  }
}

TEST_F(SessionTest, NewSessionExportsUnderTheOldOneAndKeepsTheGlobalState) {
  recorder_.MergeSessionInvariants(FromText<SessionInvariants>(kFlagA));
  recorder_.MergeGlobalState(FromText<GlobalState>("emulator_refresh_rate: 60"));
  recorder_.AddInstantEvent(500);
  recorder_.StartNewSession(nullptr, /*export_first=*/true);
  const SablewickRecordBatch first = TakeSent().at(0).batch;
  EXPECT_THAT(Records(first), ElementsAre("500"));
  EXPECT_EQ(first.session_info().client_start_time_usec(), 1000'000'000);
  EXPECT_THAT(first.session_info().session_id(), SizeIs(36));

  clock_.Advance(absl::Seconds(2));
  recorder_.AddInstantEvent(501);
  const SablewickRecordBatch second = NextBatch();
  EXPECT_NE(second.session_info().session_id(), first.session_info().session_id());
  EXPECT_EQ(second.session_info().client_start_time_usec(), 1060'000'000);
  EXPECT_EQ(second.records(0).client_timing_info().time_since_session_start_usec(), 2'000'000);
  EXPECT_EQ(second.session_invariants().ShortDebugString(), kFlagA);

  recorder_.AddInstantEvent(502);
  recorder_.StartNewSession(std::make_unique<SessionInvariants>(), /*export_first=*/false);
  const SablewickRecordBatch third = NextBatch();
  EXPECT_THAT(Records(third), ElementsAre("502"));
  EXPECT_NE(third.session_info().session_id(), second.session_info().session_id());
  EXPECT_FALSE(third.has_session_invariants());
  EXPECT_EQ(third.global_state().emulator_refresh_rate(), 60);
}

TEST_F(SessionTest, ChangingTheExperimentTokenExportsUnderTheOldOne) {
  const struct {
    std::optional<std::string> token;
    std::vector<std::vector<std::string>> sent_with;
  } kSteps[] = {
      {std::nullopt, {}},     {"a", {{}}}, {"a", {}}, {"", {{"a"}}},
      {std::nullopt, {{""}}}, {"b", {{}}},
  };
  for (const auto& [token, expected] : kSteps) {
    recorder_.AddInstantEvent(500);
    token ? recorder_.SetExperimentToken(*token) : recorder_.ClearExperimentToken();
    std::vector<std::vector<std::string>> sent_with;
    for (const Sent& sent : TakeSent()) sent_with.push_back(sent.options.experiment_tokens);
    EXPECT_EQ(sent_with, expected) << token.value_or("cleared");
  }
}

TEST_F(SessionTest, CookieAndTestCodesTravelWithoutCausingAnExport) {
  recorder_.AddInstantEvent(500);
  EXPECT_EQ(Tick().at(0).options.muffinet_cookie, std::nullopt);

  recorder_.AddInstantEvent(500);
  recorder_.SetMuffinetCookie("");
  for (const int64_t code : {7, 8, 7}) recorder_.AddTestCode(code);
  EXPECT_THAT(TakeSent(), IsEmpty());
  const metricsrecorder::ExportOptions options = Tick().at(0).options;
  EXPECT_EQ(options.muffinet_cookie, "");
  EXPECT_THAT(options.test_codes, UnorderedElementsAre(7, 8));
}

}  // namespace
}  // namespace sablewick::logging
