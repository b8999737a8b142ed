/*
 * Writes real dumps of the test process and checks that IsWholeMinidump accepts a complete one and
 * refuses it once its end is cut off. It also checks that WriteMinidump fails when a required
 * annotation is absent.
 */
#include "handler/minidump_check.h"

#include <gtest/gtest.h>

#include <utility>

#include "faultbay/testing/string_reader.h"
#include "faultbay/testing/test_files.h"
#include "faultbay/util/file/file_writer.h"
#include "handler/minidump_writer.h"

namespace faultbay::handler {
namespace {

// A dump of this process, as the handler writes one.
std::optional<std::string> DumpOfThisProcess(Annotations annotations) {
  static const std::string kRange(10'000, 'r');
  const ClientRecords records = {
      .annotations = std::move(annotations),
      .ranges = {{{reinterpret_cast<uintptr_t>(kRange.data()), kRange.size()}, kRange}}};
  const test::ScopedTempDir directory;
  const base::FilePath path = directory.path().Join(L"dump.dmp");
  {
    // The block closes the file before it is read back below.
    const FileWriter file(
        ScopedFileHANDLE(LoggingOpenFileForReadAndWrite(path, FileWriteMode::kCreateOrFail)));
    if (!WriteMinidump(GetCurrentProcess(), std::nullopt, records, file.handle())) {
      return std::nullopt;
    }
  }
  return test::ReadWholeFile(path);
}

bool IsWhole(std::string dump) {
  test::StringReader file(std::move(dump));
  return IsWholeMinidump(file);
}

TEST(WholeMinidump, IsADumpWithAllThatItPointsAt) {
  const std::optional<std::string> dump = DumpOfThisProcess({{"prod", "P"}, {"ver", "1"}});
  ASSERT_TRUE(dump);
  EXPECT_TRUE(IsWhole(*dump));
  // The step grows with the size: 0 to 8 are all tried, then 10, 12 and so on. That covers the
  // header closely without checking a large dump at every length.
  for (size_t size = 0; size < dump->size(); size += 1 + size / 8) {
    EXPECT_FALSE(IsWhole(dump->substr(0, size))) << size << " of " << dump->size();
  }
  // The loop may step over this length, where a single byte is missing.
  EXPECT_FALSE(IsWhole(dump->substr(0, dump->size() - 1)));
}

TEST(WholeMinidump, HasTheAnnotationsOfEveryReport) {
  // WriteMinidump ends with IsWholeMinidump, so the missing annotation makes the writing itself
  // fail.
  EXPECT_FALSE(DumpOfThisProcess({{"prod", "P"}}));
  EXPECT_FALSE(DumpOfThisProcess({{"ver", "1"}}));
}

}  // namespace
}  // namespace faultbay::handler
