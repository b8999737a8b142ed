// What only C++ can ask of the exports. tests/tallyhost_test.py drives them through the DLL.

#include <new>

#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

#define TALLYHOST_API
#include "tallyhost.h"

namespace sablewick::logging::delegate {
namespace {

TEST(Exports, NoExceptionLeaves) {
  brisant::FakeClock clock;
  bool out_of_memory = false;
  SablewickRecorder recorder(
      std::make_unique<SablewickRecordManager>(),
      [&] { return out_of_memory ? throw std::bad_alloc() : NewQueue(); },
      [] { return std::make_unique<RecordingTransport>(0, [](Sent) { return absl::OkStatus(); }); },
      &clock, &clock);
  ASSERT_TRUE(overwrite_recorder(&recorder));

  out_of_memory = true;
  EXPECT_EQ(add_account(), -1);
  EXPECT_FALSE(start_new_session_overwrite_invariants("", 0));
  set_experiment_token("token", 5);
  EXPECT_FALSE(recorder.IsEmpty());

  out_of_memory = false;
  EXPECT_EQ(add_account(), 0);
  start_new_session();
  EXPECT_TRUE(recorder.IsEmpty());
  overwrite_recorder(nullptr);
}

}  // namespace
}  // namespace sablewick::logging::delegate
