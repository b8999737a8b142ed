/*
 * Races eight threads for the first recorder and checks that all their events end up in a single
 * one.
 */
#include "logging/delegate/recorder_accessor.h"

#include <thread>

#include "gmock/gmock.h"
#include "logging/recorder_testing.h"

namespace sablewick::logging::delegate {
namespace {

// Has no log source, which sends the accessor on to the default recorder.
RegistryUtil& EmptyRegistry() {
  static struct : RegistryUtil {
    absl::StatusOr<uint32_t> ReadDword(const RegistryValueLocation&) override {
      return absl::NotFoundError("");
    }
  } registry;
  return registry;
}

TEST(RecorderAccessor, ConcurrentFirstCallsShareOneRecorder) {
  RecorderAccessor accessor(EmptyRegistry);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { accessor.GetRecorder().AddInstantEvent(500); });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<std::string> records;
  // The accessor never destroys its recorder, so the test takes ownership and must not use the
  // accessor afterwards.
  std::unique_ptr<MetricsRecorder> recorder(&accessor.GetRecorder());
  recorder->SetTransport(std::make_unique<RecordingTransport>(0, [&](Sent sent) {
    records = Records(sent.batch);
    return absl::OkStatus();
  }));
  recorder->StartNewSession(nullptr, /*export_first=*/true);
  // One 500 per thread; a second recorder would have taken some of them away.
  EXPECT_THAT(records, testing::ElementsAre("1", "6", "500", "500", "500", "500", "500", "500",
                                            "500", "500"));
}

}  // namespace
}  // namespace sablewick::logging::delegate
