/*
 * Fills stores with events that differ only in their times, and reads the times back from the next
 * batch to see which events are left and in what order. It also checks how stores are shared
 * between equal contexts, how the registry key is formed, and that a batch insists on matching
 * lengths.
 */
#include "lumenlog/cplusplus/store/in_memory_log_store.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "lumenlog/cplusplus/store/in_memory_log_event_set.h"

namespace lumenlog {
namespace {

using ::testing::ElementsAre;

LogStoreConfig Config(const std::string& account, uint32_t max_batch_size) {
  LogStoreConfig config;
  config.log_context.set_account_name(account);
  config.max_batch_size = max_batch_size;
  return config;
}

void Add(LogStore& store, std::initializer_list<int64_t> times) {
  for (int64_t time : times) {
    auto event = std::make_unique<LogEvent>();
    event->set_event_time_ms(time);
    ASSERT_TRUE(store.AddLogEvent(std::move(event)).ok());
  }
}

// Needs a store with at least one event, as an empty one gives a null batch.
std::vector<int64_t> NextTimes(LogStore& store) {
  std::vector<int64_t> times;
  const std::unique_ptr<LogEventSet> batch = *store.GetNextBatch();
  for (const LogEvent& event : batch->log_events()) times.push_back(event.event_time_ms());
  return times;
}

TEST(InMemoryLogStore, OverlappingBatchesRemoveOnlyTheirOwnEvents) {
  InMemoryLogStore store(Config("", 2));
  EXPECT_EQ(*store.GetNextBatch(), nullptr);
  Add(store, {1});
  auto first = *store.GetNextBatch();
  Add(store, {2, 3, 4, 5});
  EXPECT_THAT(NextTimes(store), ElementsAre(1, 2));

  // Removes 1 and 2. `first` was taken when only 1 was stored, so removing it next finds nothing,
  // and 3 and 4 must survive.
  store.RemoveBatch(*store.GetNextBatch());
  store.RemoveBatch(std::move(first));
  EXPECT_THAT(NextTimes(store), ElementsAre(3, 4));
}

TEST(InMemoryLogStore, EqualContextsShareAStoreAndItsLatestBatchSize) {
  InMemoryLogStore* store = *InMemoryLogStore::GetOrCreate(Config("shared", 3));
  Add(*store, {1, 2, 3});
  EXPECT_NE(*InMemoryLogStore::GetOrCreate(Config("other", 1)), store);
  // Ignored because the context differs. Had the limit of 1 been taken over, only event 1 would
  // come back.
  store->UpdateConfig(Config("other", 1));
  EXPECT_THAT(NextTimes(*store), ElementsAre(1, 2, 3));

  EXPECT_EQ(*InMemoryLogStore::GetOrCreate(Config("shared", 0)), store);
  EXPECT_THAT(NextTimes(*store), ElementsAre(1));
}

// The mask touches only the lowest byte: 0x4F ^ 0x5B = 0x14, so the key is 59 less than the hash.
TEST(LogContextKey, IsTheMaskedHashInDecimal) {
  // FarmHash gives 0x9AE16A3B2F90404F for no bytes.
  EXPECT_EQ(LogContextKey(LogContext()), "11160318154034397204");
}

TEST(InMemoryLogEventSetDeathTest, NeedsAnIdForEachEvent) {
  EXPECT_DEATH(InMemoryLogEventSet({LogEvent()}, {}), "does not march the size of ids");
}

}  // namespace
}  // namespace lumenlog
