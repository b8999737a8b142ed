/*
 * Checks the names that absl::Symbolize gives to code addresses when it falls back to module and
 * offset. The expected text is computed from the module handle, which on Windows is the load base.
 * The last test looks for such names in the stack dumps of fatal log lines.
 */
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "absl/base/internal/raw_logging.h"
#include "absl/debugging/symbolize.h"
#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ::testing::Optional;

void NamedNowhere() {}

std::optional<std::string> NameOf(const void* pc, int size = 1024) {
  // The fill contains no null, so the first one found below is the terminator that Symbolize
  // wrote.
  std::string text(size, '\xff');
  if (!absl::Symbolize(pc, text.data(), size)) return std::nullopt;
  text.resize(text.find('\0'));
  return text;
}

std::string ModuleAndOffset(const char* module, const void* pc) {
  const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(module));
  return absl::StrFormat("%s+0x%x", module, reinterpret_cast<uintptr_t>(pc) - base);
}

TEST(FrameName, IsTheModuleAndTheOffsetFromItsLoadBase) {
  const void* in_program = reinterpret_cast<const void*>(&NamedNowhere);
  const void* in_system = reinterpret_cast<const char*>(&GetTickCount64) + 1;
  EXPECT_THAT(NameOf(in_program), Optional(ModuleAndOffset("base_test.exe", in_program)));
  EXPECT_THAT(NameOf(in_system), Optional(ModuleAndOffset("kernel32.dll", in_system)));
}

TEST(FrameName, IsNoneOutsideModulesOrWhenItDoesNotFit) {
  int on_stack = 0;
  // Stack and heap memory belong to no mapped image, so there is no module to name.
  EXPECT_EQ(NameOf(&on_stack), std::nullopt);
  EXPECT_EQ(NameOf(std::make_unique<int>().get()), std::nullopt);
  const void* pc = reinterpret_cast<const void*>(&NamedNowhere);
  // The size leaves out the terminator. A name of 20 characters fails with a buffer of 20 bytes
  // and fits in one of 21.
  const int size = static_cast<int>(NameOf(pc)->size());
  EXPECT_EQ(NameOf(pc, size), std::nullopt);
  EXPECT_NE(NameOf(pc, size + 1), std::nullopt);
}

// The innermost frames of these dumps lie in the program.
constexpr char kFrame[] = "\n    @ +\\w+  base_test\\.exe\\+0x\\w+\r?";

TEST(FrameName, AppearsInTheStacksOfFatalLines) {
  // Three frames in a row must match, so a dump with only its first frame named would fail.
  const std::string frames = absl::StrCat(kFrame, kFrame, kFrame, "\n");
  EXPECT_DEATH(ABSL_RAW_LOG(FATAL, "raw"), absl::StrCat("raw\r?", frames));
  EXPECT_DEATH(
      LOG(FATAL) << "checked",
      absl::StrCat("checked\r?\n\\*\\*\\* Check failure stack trace: \\*\\*\\*\r?", frames));
}

}  // namespace
}  // namespace base
