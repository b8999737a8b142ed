#include "crash_report/stderr_redirection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crash_report/product_directory.h"
#include "faultbay/testing/log_capture.h"
#include "faultbay/testing/replace_import.h"
#include "mini_vitreon/base/logging.h"

extern "C" void* __imp__dup2;

namespace crash_reporter {
namespace {

using testing::AllOf;
using testing::HasSubstr;

TEST(RedirectStderr, LeavesStandardErrorAsItWasWhenTheFileCannotTakeItsPlace) {
  faultbay::test::LogCapture log;
  {
    const faultbay::test::ScopedImportReplacement failing(
        __imp__dup2, +[](int, int) { return -1; });
    EXPECT_FALSE(RedirectStderr("Redirection", "log.txt"));
  }
  LOG_ERROR() << "later";
  EXPECT_THAT(log.Take(),
              AllOf(HasSubstr("] redirect_stderr: can't redirect to "), HasSubstr("] later\n")));
  faultbay::test::RemoveTree(LocalAppDataPath(L"Redirection"));
}

}  // namespace
}  // namespace crash_reporter
