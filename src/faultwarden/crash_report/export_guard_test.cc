#include "crash_report/export_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "faultbay/testing/log_capture.h"

namespace crash_reporter {
namespace {

TEST(RunExport, ReportsAnExceptionAndPassesItOn) {
  faultbay::test::LogCapture log;
  EXPECT_THROW(RunExport("f", [] { throw std::length_error("too long"); }), std::length_error);
  EXPECT_EQ(log.Take(), "faultwarden: exception in f: too long\n");
  EXPECT_THROW(RunExport("g", []() -> bool { throw 7; }), int);
  EXPECT_EQ(log.Take(), "faultwarden: exception in g\n");
}

}  // namespace
}  // namespace crash_reporter
