// The test program is its own client: it has a FaultbayInfo section like any other.

#include "handler/client_records.h"

#include <cstring>

#include "faultbay/client/annotation_list.h"
#include "faultbay/client/faultbay_info.h"
#include "faultbay/client/simple_annotation_table.h"
#include "faultbay/util/win/exception_information.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace faultbay::handler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Windows keeps the lowest 64 KiB of a process's address space unmapped, so a read at this address
// fails.
constexpr uint64_t kUnmapped = 0x10;

uint64_t AddressOf(const void* object) { return reinterpret_cast<uint64_t>(object); }

class ClientRecordsTest : public ::testing::Test {
 protected:
  // The record belongs to the whole process, so it is reset before the next test can follow
  // pointers to this test's locals. Where EndOfReadable was not called, region_ is null and
  // VirtualFree merely fails.
  ~ClientRecordsTest() override {
    info_ = {};
    VirtualFree(region_, 0, MEM_RELEASE);
  }

  // Returns the end of `size` bytes of 'x', beyond which nothing can be read.
  char* EndOfReadable(size_t size) {
    // One page more than `size` is reserved but stays uncommitted, so a read that crosses the end
    // fails. Committing rounds up to whole pages, so `size` must be a multiple of 4096 for the end
    // to be exact.
    region_ = static_cast<char*>(VirtualAlloc(nullptr, size + 4096, MEM_RESERVE, PAGE_NOACCESS));
    std::memset(VirtualAlloc(region_, size, MEM_COMMIT, PAGE_READWRITE), 'x', size);
    return region_ + size;
  }

  const ProcessMemory memory_{GetCurrentProcess()};
  FaultbayInfo& info_ = *FaultbayInfo::ProcessRecord();
  char* region_ = nullptr;
};

TEST_F(ClientRecordsTest, IgnoresAForeignOrUnreadableRecord) {
  SimpleAnnotationTable table;
  table.Store("key", "value");
  info_.simple_annotations = &table;
  EXPECT_THAT(ReadClientRecords(memory_).annotations, ElementsAre(Pair("key", "value")));
  // The read above proved that the intact record works, so an empty result here comes from the one
  // field that is off by one. Each is restored before the next is tried.
  for (uint32_t* field : {&info_.signature, &info_.size, &info_.version}) {
    --*field;
    EXPECT_THAT(ReadClientRecords(memory_).annotations, IsEmpty());
    ++*field;
  }

  info_.simple_annotations = reinterpret_cast<SimpleAnnotationTable*>(kUnmapped);
  // This is 0xFFFFFFFFFFFFFFF8, eight bytes below the top of the address space, so adding the size
  // of a larger object to it wraps around.
  info_.extra_memory_ranges = reinterpret_cast<TSimpleAddressRangeBag*>(~uint64_t{7});
  info_.annotation_list = reinterpret_cast<ProcessAnnotationList*>(kUnmapped);
  const ClientRecords records = ReadClientRecords(memory_);
  EXPECT_THAT(records.annotations, IsEmpty());
  EXPECT_THAT(records.ranges, IsEmpty());
}

TEST_F(ClientRecordsTest, BoundsDamagedAnnotations) {
  char* const end = EndOfReadable(65536);
  SimpleAnnotationTable table;
  // Neither the key nor the value keeps a terminating zero, yet each must end after 255
  // characters.
  std::memset(&table.entries[63], 'y', sizeof(table.entries[63]));
  info_.simple_annotations = &table;

  // The first value claims 4 GiB and is cut to 16384 bytes. The second name and value run into
  // unreadable memory and keep their 3 and 2 readable bytes. The other three are dropped: for an
  // unreadable name, an unreadable value and a type other than 1. The last links back to the
  // first, so the reader must also end on a cycle.
  AnnotationRecord chain[] = {
      {&chain[1], "huge", end - 65536, 0xFFFFFFFF, 1},
      {&chain[2], end - 3, end - 2, 100, 1},
      {&chain[3], end, "no name", 7, 1},
      {&chain[4], "no value", end, 7, 1},
      {&chain[0], "no string", "value", 5, 2},
  };
  ProcessAnnotationList list;
  list.head.link = chain;
  info_.annotation_list = &list;

  EXPECT_THAT(ReadClientRecords(memory_).annotations,
              ElementsAre(Pair("huge", std::string(16384, 'x')), Pair("xxx", "xx"),
                          Pair(std::string(255, 'y'), std::string(255, 'y'))));
}

TEST_F(ClientRecordsTest, CapturesWhatIsReadableOfEachRangeWithinTheBudget) {
  const uint64_t end = AddressOf(EndOfReadable(kMemoryRangeBudget));
  const uint64_t kReadablePart = (3 << 20) + 5;
  TSimpleAddressRangeBag bag;
  // This range could use up the whole budget alone. It is expected last, behind the smaller ones,
  // and gets what they leave: the budget less 3145733 and 10 bytes.
  bag.Insert({end - kMemoryRangeBudget, UINT64_MAX});
  bag.Insert({end - kReadablePart, 4 << 20});
  // Base plus size overflows here. The range is still reported, with no bytes.
  bag.Insert({UINT64_MAX - 3, 100});
  bag.Insert({end - 10, 10});
  info_.extra_memory_ranges = &bag;

  std::vector<std::pair<uint64_t, uint64_t>> sizes;
  for (const CapturedRange& range : ReadClientRecords(memory_).ranges) {
    sizes.emplace_back(range.registered.size, range.bytes.size());
    EXPECT_EQ(range.bytes.find_first_not_of('x'), std::string::npos);
  }
  EXPECT_THAT(sizes, ElementsAre(Pair(10, 10), Pair(100, 0), Pair(4 << 20, kReadablePart),
                                 Pair(UINT64_MAX, kMemoryRangeBudget - kReadablePart - 10)));
}

TEST_F(ClientRecordsTest, MakesAnExceptionSafeForTheDumpWriter) {
  // The record links to itself and claims 4294967295 parameters, while the array holds 15. The
  // copy must have no link and a count of 15.
  EXCEPTION_RECORD record = {0xC0000005, 0, &record, nullptr, 0xFFFFFFFF, {}};
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_FULL | 0x40;  // Claims extended state beyond the record.
  EXCEPTION_POINTERS pointers = {&record, &context};
  const ExceptionInformationBlock block = {AddressOf(&pointers), 77};

  const std::optional<ClientException> exception = ReadClientException(memory_, AddressOf(&block));
  ASSERT_TRUE(exception);
  EXPECT_EQ(exception->thread_id, 77u);
  EXPECT_EQ(exception->record.ExceptionCode, 0xC0000005);
  EXPECT_EQ(exception->record.ExceptionRecord, nullptr);
  EXPECT_EQ(exception->record.NumberParameters, 15u);
  EXPECT_EQ(exception->context.ContextFlags, DWORD{CONTEXT_FULL});

  // With an unreadable context the whole exception is missing, even though its record can still be
  // read.
  pointers.ContextRecord = reinterpret_cast<CONTEXT*>(kUnmapped);
  EXPECT_FALSE(ReadClientException(memory_, AddressOf(&block)));
  EXPECT_FALSE(ReadClientException(memory_, 0));
}

}  // namespace
}  // namespace faultbay::handler
