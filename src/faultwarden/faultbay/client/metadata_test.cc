#include "faultbay/client/metadata.h"

#include <gmock/gmock.h>

#include "faultbay/client/database_test_fixture.h"
#include "faultbay/testing/mutator.h"
#include "faultbay/util/file/directory_reader.h"
#include "faultbay/util/file/filesystem.h"

namespace faultbay {
namespace {

using namespace std::literals;
using test::FromHex;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr UUID kUploaded = {0x00112233, 0x4455, 0x6677, {0x88, 0x99}, {0xAA, 0xBB, 0xCC, 0, 0, 1}};
constexpr UUID kRequested = {.data_1 = 2};
constexpr size_t kSecondRecord = 16 + 56;

// An uploaded report in "ä.dmp", and a pending one in `second_name`.
std::string Golden(const std::string& second_name = "b.dmp") {
  std::string index = FromHex(
      "59414246 01000000 02000000 00000000"
      "33221100 5544 7766 8899 aabbcc000001  00000000 07000000"
      "0100000001000000 0200000002000000  03000000 02000000  01 00000000000000"
      "02000000 0000 0000 0000 000000000000  0a000000 00000000"
      "0400000000000000 0000000000000000  00000000 00000000  02 00000000000000");
  index[kSecondRecord + 20] = 11 + second_name.size();
  return index + "\u00E4.dmp\0id\0"s + second_name + "\0\0"s;
}

class MetadataTest : public DatabaseTestFixture {
 protected:
  MetadataTest() { test::WriteWholeFile(outsider_, "precious"); }

  void Install(const std::string& index) {
    test::WriteWholeFile(index_, index);
    test::WriteWholeFile(reports_.Join(L"\u00E4.dmp"), "first");
    test::WriteWholeFile(reports_.Join(L"b.dmp"), "second");
  }

  void ExpectNothingOutsideTouched() {
    EXPECT_THAT(ListDirectory(root_.path()), testing::UnorderedElementsAre(path_, outsider_));
    EXPECT_EQ(test::ReadWholeFile(outsider_), "precious");
  }

  const base::FilePath outsider_ = root_.path().Join(L"b.dmp");
};

TEST_F(MetadataTest, ReadsAndWritesTheGoldenBytes) {
  Install(Golden());
  EXPECT_THAT(Completed(), ElementsAre(kUploaded));
  EXPECT_THAT(Pending(), ElementsAre(kRequested));
  EXPECT_THAT(LookUp(kUploaded), testing::FieldsAre(kUploaded, reports_.Join(L"\u00E4.dmp"), "id",
                                                    0x100000001, true, 0x200000002, 3, false, 5u));
  EXPECT_TRUE(LookUp(kRequested).upload_requested);

  // The end of a longer index, as a writer that was killed leaves it, goes with the next write.
  Install(Golden() + "rest.dmp\0\0"s);
  EXPECT_EQ(database_->RequestReportUpload(kRequested), kNoError);
  EXPECT_EQ(test::ReadWholeFile(index_), Golden());

  EXPECT_EQ(database_->DeleteReport(kUploaded), kNoError);
  EXPECT_EQ(database_->DeleteReport(kRequested), kNoError);
  EXPECT_EQ(test::ReadWholeFile(index_), FromHex("59414246 01000000 00000000 00000000"));
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(MetadataTest, ADamagedIndexReadsAsEmptyAndStaysUntilAReportIsAdded) {
  const auto patched = [](size_t offset, const char* hex) {
    return Golden().replace(offset, 4, FromHex(hex));
  };
  const std::pair<std::string, std::string> cases[] = {
      {Golden().substr(0, 15), "failed to read header"},
      {patched(0, "46424159"), "unexpected header"},
      {patched(4, "02000000"), "unexpected header"},
      {patched(8, "25499204"), "record size out of range"},
      {patched(8, "24499204"), "failed to read records"},
      {Golden().substr(0, kSecondRecord + 55), "failed to read records"},
      {Golden().substr(0, kSecondRecord + 56), "bad string table"},
      {Golden() + "x", "bad string table"},
      {patched(kSecondRecord + 16, "11000000"), "invalid string table index"},
      {patched(kSecondRecord + 20, "ffffffff"), "invalid string table index"},
      {Golden("..\\..\\b.dmp"), "invalid report file name"},
      {Golden("../settings.dat"), "invalid report file name"},
      {Golden("b.dmp:stream"), "invalid report file name"},
      {Golden(""), "invalid report file name"},
  };
  for (const auto& [damaged, message] : cases) {
    SCOPED_TRACE(message);
    Install(damaged);
    log_.Take();
    EXPECT_THAT(Completed(), IsEmpty());
    EXPECT_THAT(log_.Take(), EndsWith("] " + message + "\n"));
    EXPECT_EQ(database_->DeleteReport(kRequested), kReportNotFound);
    EXPECT_EQ(test::ReadWholeFile(index_), damaged);
    ExpectNothingOutsideTouched();

    const UUID added = AddReport();
    EXPECT_THAT(Pending(), ElementsAre(added));
  }
}

TEST_F(MetadataTest, RefusesToWriteAPathOutsideTheReports) {
  Install(Golden());
  std::optional<Metadata> metadata = Metadata::Open(index_, reports_);
  metadata->Find(kRequested)->report.file_path = outsider_;
  EXPECT_FALSE(metadata->Commit());
  metadata.reset();
  EXPECT_THAT(log_.Take(), HasSubstr("b.dmp expected to start with "));
  EXPECT_EQ(test::ReadWholeFile(index_), Golden());
}

TEST_F(MetadataTest, NoMutationReachesOutsideOrKeepsANewReportOut) {
  test::Mutator mutator(/*seed=*/2);
  int readable = 0;
  for (int round = 0; round < 600 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    // The second seed is one small step from naming the file outside.
    Install(mutator.Mutate(round % 3 != 0 ? Golden() : Golden("..\\..\\b.dmp")));
    std::vector<Report> reports;
    ASSERT_EQ(database_->ListPendingReports(&reports), kNoError);
    ASSERT_EQ(database_->ListCompletedReports(&reports), kNoError);
    readable += !reports.empty();
    for (const Report& report : reports) {
      EXPECT_EQ(report.file_path.ContainingDirectory(), reports_);
      Upload upload;
      database_->TakeReportForUpload(report.uuid, &upload);
    }
    const UUID added = AddReport();
    EXPECT_THAT(Pending(), testing::Contains(added));
    for (const UUID& uuid : {added, kUploaded, kRequested}) database_->DeleteReport(uuid);
    database_->CleanDatabase(0);
    ExpectNothingOutsideTouched();
  }
  EXPECT_GT(readable, 50);
}

}  // namespace
}  // namespace faultbay
