#include "crash_report/crash_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "faultbay/client/address_range_bag.h"
#include "faultbay/client/annotation_list.h"
#include "faultbay/client/faultbay_info.h"
#include "faultbay/client/metadata.h"
#include "faultbay/testing/log_capture.h"
#include "faultbay/util/file/filesystem.h"

namespace crash_reporter {
namespace {

using faultbay::FaultbayInfo;
using faultbay::ReportState;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::VariantWith;

// A long text, found as the handler program finds it.
std::string LongText(std::string_view name) {
  const faultbay::ProcessAnnotationList& list = *FaultbayInfo::ProcessRecord()->annotation_list;
  for (const auto* record = list.head.link; record != &list.tail; record = record->link) {
    if (record->name == name) return {static_cast<const char*>(record->value), record->value_size};
  }
  return "missing";
}

class CrashHandlerTest : public testing::Test {
 protected:
  void CreateDatabase() {
    ASSERT_NE(faultbay::CrashReportDatabase::OpenOrCreate(database_), nullptr);
  }

  faultbay::test::LogCapture log_;
  faultbay::test::ScopedTempDir directory_;
  const base::FilePath database_ = directory_.path().Join(L"Faultbay");
  std::unique_ptr<CrashHandler> handler_ = MakeCrashHandler(directory_.path(), "1", "P", {}, {});
};

TEST_F(CrashHandlerTest, KeepsTheTwoLongTextsApartFromTheAnnotations) {
  handler_->UpdateAnnotation("panic_message", std::string(16384, 'p'));
  handler_->UpdateStackTraces(std::string(20000, 's'));
  EXPECT_EQ(log_.Take(), "");
  EXPECT_EQ(LongText("exception_info"), std::string(16384, 's'));

  handler_->UpdateAnnotation("panic_message", std::string(20000, 'q'));
  handler_->UpdateStackTraces({"short\0rest", 10});
  EXPECT_THAT(log_.Take(), HasSubstr("] The panic message annotation(20000 bytes) is too large"));
  EXPECT_EQ(LongText("panic_message"), std::string(16384, 'q'));
  EXPECT_EQ(LongText("exception_info"), "short");
  EXPECT_EQ(handler_->GetAnnotations(), (Annotations{{"prod", "P"}, {"ver", "1"}}));
}

TEST_F(CrashHandlerTest, ShowsItsStorageToTheHandlerOnlyWhileItLives) {
  const FaultbayInfo& info = *FaultbayInfo::ProcessRecord();
  const uint8_t bytes[3] = {};
  handler_->UpdateAnnotation("k", "v");
  EXPECT_TRUE(handler_->AddMemoryRange(bytes, sizeof(bytes)));

  MakeCrashHandler({}, "", "", {}, {}).reset();
  ASSERT_TRUE(info.simple_annotations != nullptr && info.extra_memory_ranges != nullptr);
  EXPECT_EQ(info.simple_annotations->ToMap(), (Annotations{{"k", "v"}}));
  EXPECT_THAT(info.extra_memory_ranges->entries[0],
              FieldsAre(reinterpret_cast<uintptr_t>(bytes), 3u));

  handler_.reset();
  EXPECT_TRUE(info.simple_annotations == nullptr && info.extra_memory_ranges == nullptr);
}

TEST_F(CrashHandlerTest, CountsAndDescribesTheReports) {
  CreateDatabase();
  const base::FilePath reports = database_.Join(L"reports");
  faultbay::test::WriteWholeFile(reports.Join(L"r.dmp"), "");
  auto index = faultbay::Metadata::Open(database_.Join(L"metadata"), reports);
  const auto add = [&](size_t count, ReportState state, bool uploaded, int64_t time) {
    index->entries().insert(index->entries().end(), count,
                            {{{}, reports.Join(L"r.dmp"), "id", time, uploaded, 0, 2}, state});
  };
  add(1, ReportState::kCompleted, true, 1774581302);
  add(2, ReportState::kCompleted, false, INT64_MIN);
  add(3, ReportState::kPending, false, 0);
  add(4, ReportState::kPending, true, 0);
  add(5, ReportState::kUploading, false, 0);
  ASSERT_TRUE(index->Commit());
  index.reset();

  EXPECT_THAT(handler_->DumpStatus(), VariantWith<DatabaseStats>(FieldsAre(3, 1, 2)));
  const std::string log = log_.Take();
  EXPECT_THAT(log,
              HasSubstr("\\reports\\r.dmp\nCrash server ID: id\n"
                        "Creation time: 2026-03-27T03:15:02+00:00\nUploaded: true\n"
                        "Last upload attempt: 1970-01-01T00:00:00+00:00\nUpload attempts: 2\n"));
  EXPECT_THAT(log, HasSubstr("] Found 4 uploaded reports in pending list"));
}

TEST_F(CrashHandlerTest, SaysWhyItCannotCount) {
  EXPECT_THAT(handler_->DumpStatus(), VariantWith<DatabaseFailure>(FieldsAre(
                                          "FAILED_PRECONDITION", "Faultbay database is missing")));
  CreateDatabase();
  faultbay::CreateDirectoryIfNecessary(database_.Join(L"metadata"));
  EXPECT_THAT(handler_->DumpStatus(),
              VariantWith<DatabaseFailure>(FieldsAre("INTERNAL", "Can't read completed reports")));
  EXPECT_THAT(log_.Take(), HasSubstr("] Can't read completed reports: 3"));
}

}  // namespace
}  // namespace crash_reporter
