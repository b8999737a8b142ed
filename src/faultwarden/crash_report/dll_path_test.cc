#include "crash_report/dll_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "faultbay/testing/log_capture.h"

namespace crash_reporter {
namespace {

TEST(ModuleDirectory, IsEmptyAndNotTheCurrentOneWhenTheNameCannotBeRead) {
  faultbay::test::LogCapture log;
  int no_module = 0;
  EXPECT_TRUE(ModuleDirectory(reinterpret_cast<HMODULE>(&no_module)).empty());
  EXPECT_THAT(log.Take(), testing::HasSubstr("] Failed to get module file name"));
}

}  // namespace
}  // namespace crash_reporter
