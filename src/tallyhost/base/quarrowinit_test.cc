/*
 * Checks that a name can be taken once per type, and that the two initializers around flag parsing
 * die when they are called directly.
 */
#include "base/quarrowinit.h"

#include "base/init_quarrow.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(ModuleInitializer, NameIsUniqueWithinItsType) {
  static ModuleInitializer first, second;
  RegisterModuleInitializer(&first, "test", "twin", nullptr);
  // The death tests register in a child process, so this process's registry still holds only
  // `first` under "test".
  EXPECT_DEATH(RegisterModuleInitializer(&first, "test", "twin", nullptr),
               "Multiple occurrences of initializer 'twin'");
  EXPECT_DEATH(RegisterModuleInitializer(&second, "test", "twin", nullptr),
               "more than one initializer with name 'twin'");
  // The same name under another type is a separate entry and must not die.
  RegisterModuleInitializer(&second, "other", "twin", nullptr);
}

TEST(ModuleInitializer, ThoseOfFlagParsingRefuseToRun) {
  EXPECT_DEATH(command_line_flags_parsing.function(),
               "Check failed: doing_command_line_flags_parsing");
  EXPECT_DEATH(command_line_flags_parsed.function(),
               "Check failed: after_command_line_flags_parsing");
}

}  // namespace
}  // namespace base
