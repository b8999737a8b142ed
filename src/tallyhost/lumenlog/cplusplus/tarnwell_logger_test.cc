/*
 * Logs through a real logger into an in-memory store and inspects the message that arrives there:
 * its time, its bytes, and the order and width of its ids and codes.
 */
#include "lumenlog/cplusplus/tarnwell_logger.h"

#include "absl/time/clock.h"
#include "experiments/framework/extensions/tandemix/proto/device_experiment_ids.pb.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "lumenlog/cplusplus/store/in_memory_log_store.h"

namespace lumenlog {
namespace {

using ::testing::ElementsAre;

class TarnwellLoggerTest : public testing::Test {
 protected:
  // Needs a logged event. The default batch limit of 0 acts as 1, so the batch holds the oldest
  // event alone.
  LogEvent Logged() { return (*store_.GetNextBatch())->log_events().front(); }

  InMemoryLogStore store_{LogStoreConfig()};
  TarnwellLogger logger_{&store_};
};

TEST_F(TarnwellLoggerTest, BareEventHasItsTimeAndAPresentSourceOnly) {
  // The logger reads the real clock, so the time can only be bounded from below.
  const int64_t before = absl::ToUnixMillis(absl::Now());
  ASSERT_TRUE(logger_.Log(std::string()).ok());

  LogEvent event = Logged();
  EXPECT_GE(event.event_time_ms(), before);
  event.clear_event_time_ms();
  // The source is written even when it is empty. The explicit length keeps the final zero byte, at
  // which a plain C string would end.
  EXPECT_EQ(event.SerializeAsString(), std::string("\x32\x00", 2));
}

TEST_F(TarnwellLoggerTest, KeepsOrderAndTheLow32Bits) {
  auto pending = logger_.NewLogEvent();
  pending->experiment_tokens = {"b", "a"};
  // The low half of 0x1'FFFF'FFFE is 0xFFFFFFFE, which is -2 as a signed number. Likewise
  // 4294967297 is 2^32 + 1 and becomes 1.
  pending->extra_experiment_ids = {7, 0x1'FFFF'FFFE};
  pending->test_codes = {4294967297, -1};
  ASSERT_TRUE(logger_.Log(std::move(pending)).ok());

  const LogEvent event = Logged();
  experiments::tandemix::DeviceExperimentIds ids;
  ASSERT_TRUE(ids.ParseFromString(event.experiment_ids().clear_blob()));
  EXPECT_THAT(ids.always(), ElementsAre(7, -2));
  EXPECT_THAT(event.experiment_ids().encrypted_blob(), ElementsAre("b", "a"));
  EXPECT_THAT(event.test_code(), ElementsAre(1, -1));
}

TEST_F(TarnwellLoggerTest, RefusesNull) {
  EXPECT_EQ(logger_.Log(std::unique_ptr<PendingLogEvent>()).code(),
            absl::StatusCode::kInvalidArgument);
  EXPECT_EQ(*store_.GetNextBatch(), nullptr);
}

}  // namespace
}  // namespace lumenlog
