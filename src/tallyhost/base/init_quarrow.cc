/*
 * Registers two module initializers and a set of legacy flags while the library loads. The
 * initializers are mere markers, since running either one fails a CHECK. Each flag is a LegacyFlag
 * object that holds its own value and default and gives their addresses to the registry.
 */
#include "base/init_quarrow.h"

#include <cstdint>
#include <string>

#include "absl/base/no_destructor.h"
#include "absl/log/check.h"
#include "base/commandlineflags.h"

namespace base {

// Constant initialization lets initializers in other files refer to these before the code here has
// run.
constinit ModuleInitializer command_line_flags_parsing;
constinit ModuleInitializer command_line_flags_parsed;

namespace {

// A library parses no command line.
constexpr bool doing_command_line_flags_parsing = false;
constexpr bool after_command_line_flags_parsing = false;

void RequireFlagsParsing() {
  // The condition is a constant false, so a call always ends the process with this message.
  CHECK(doing_command_line_flags_parsing)
      << "Can't call REQUIRE_MODULE_INITIALIZED(command_line_flags_parsing): "
         "InitQuarrow does it for you.";
}

void RequireFlagsParsed() {
  CHECK(after_command_line_flags_parsing)
      << "Can't call REQUIRE_MODULE_INITIALIZED(command_line_flags_parsed): "
         "InitQuarrow does it for you.";
}

// The variable exists only so that its initializer runs at load.
[[maybe_unused]] const bool registered = [] {
  RegisterModuleInitializer(&command_line_flags_parsing, "module", "command_line_flags_parsing",
                            RequireFlagsParsing);
  RegisterModuleInitializer(&command_line_flags_parsed, "module", "command_line_flags_parsed",
                            RequireFlagsParsed);
  return true;
}();

// `type_name` has to describe T, as "int32" does for int32_t. Nothing in this class checks the
// pair.
template <typename T>
class LegacyFlag {
 public:
  LegacyFlag(const char* name, const char* type_name, const T& initial, const char* help)
      : value_(initial), default_(initial) {
    RegisterV1Flag(registrar_, name, type_name, help, __FILE__, value_.get(), default_.get());
  }

 private:
  // Never destroyed, so code that runs while the process exits can still reach the value.
  absl::NoDestructor<T> value_;
  absl::NoDestructor<T> default_;
  V1FlagRegistrar registrar_;
};

LegacyFlag<std::string> uid("uid", "string", "",
                            "If root, switch to this user id (or empty-string not to switch)");
// "=uid" is stored as plain text. Setting --uid to "nobody" leaves this flag at "=uid", and
// whoever reads it has to look up the other flag.
LegacyFlag<std::string> gid("gid", "string", "=uid",
                            "If root, switch to this group id (matches --uid unless overridden)");
LegacyFlag<int32_t> nice_priority_level("nice_priority_level", "int32", 0,
                                        "Nice priority level of the program");
LegacyFlag<bool> syslog_on_start(
    "syslog_on_start", "bool", true,
    "syslog() on program start-up.  We collect these logs to identify used (vs obsolete) binaries");
LegacyFlag<std::string> data_version("data_version", "string", "", "Data version of the server");
LegacyFlag<int32_t> bad_calls_action("temp_bad_calls_before_init_quarrow_returns_action", "int32",
                                     3,
                                     "What an illegal call before initialization returns does: 0 "
                                     "nothing, 1 log INFO, 2 log ERROR, 3 log FATAL");
// -1 lies outside the actions 0 to 3, so it can't be confused with one.
LegacyFlag<int32_t> grandfathered_bad_calls_action(
    "temp_grandfathered_bad_calls_before_init_quarrow_returns_action", "int32", -1,
    "The same for calls that are permitted for now; -1 stands for the allowlist's default");

}  // namespace
}  // namespace base
