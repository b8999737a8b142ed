/*
 * Checks the list by walking it as a reader would, from the head to the tail address: first the
 * order and content of two texts, then that records linked by several threads at once all arrive.
 */
#include "faultbay/client/annotation_list.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "faultbay/client/faultbay_info.h"
#include "gtest/gtest.h"

namespace faultbay {
namespace {

std::vector<const AnnotationRecord*> LinkedRecords() {
  const ProcessAnnotationList& list = *FaultbayInfo::ProcessRecord()->annotation_list;
  std::vector<const AnnotationRecord*> records;
  for (const AnnotationRecord* r = list.head.link; r != list.tail_address; r = r->link) {
    records.push_back(r);
  }
  return records;
}

TEST(TextAnnotation, IsLinkedOnceAndHoldsTheLastText) {
  // Static, because a linked record stays in the list after the test returns.
  static constinit TextAnnotation older("older");
  static constinit TextAnnotation newer("newer");
  older.Set(std::string(20000, 'x'));
  EXPECT_EQ(older.record.value_size, 16384u);
  // An empty text links its record too, so `newer` goes in front. Setting `older` again changes
  // its text but not its place.
  newer.Set("");
  older.Set("short");

  const std::vector<const AnnotationRecord*> records = LinkedRecords();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0], &newer.record);
  EXPECT_EQ(records[1], &older.record);
  EXPECT_EQ(older.record.value_size, 5u);
  EXPECT_STREQ(static_cast<const char*>(older.record.value), "short");
}

TEST(ProcessAnnotationList, LosesNoRecordToARace) {
  constexpr int kThreads = 4;
  constexpr int kRecordsEach = 20000;
  static AnnotationRecord records[kThreads][kRecordsEach];
  // Creates the list before the threads start, since the first call must not overlap another.
  ProcessAnnotationList::GetOrCreate();
  const size_t before = LinkedRecords().size();
  {
    // Holds the threads back until all four run, so that they compete for the head. Leaving the
    // block joins them before the count.
    std::atomic<int> ready = 0;
    std::vector<std::jthread> threads;
    for (auto& own : records) {
      threads.emplace_back([&] {
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        for (AnnotationRecord& record : own) record.SetValueSize(0);
      });
    }
  }
  EXPECT_EQ(LinkedRecords().size() - before, size_t{kThreads * kRecordsEach});
}

}  // namespace
}  // namespace faultbay
