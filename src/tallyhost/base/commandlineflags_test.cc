/*
 * Tests that flags registered through RegisterV1Flag and flags defined with ABSL_FLAG are
 * reachable through one Abseil registry. TestFlag owns a variable, its default and the registrar;
 * the tests change it through SetV1FlagFromString and read the result from the variable itself or
 * through absl::FindCommandLineFlag. Flags share one namespace for the whole process, so each test
 * gives its own a distinct name and makes it static.
 */
#include "base/commandlineflags.h"

#include <cstdint>
#include <string>

#include "absl/container/internal/hashtablez_sampler.h"
#include "absl/flags/commandlineflag.h"
#include "absl/flags/reflection.h"
#include "absl/log/internal/globals.h"
#include "absl/strings/internal/cordz_functions.h"
#include "base/log_recorder.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;

template <typename T>
struct TestFlag {
  // Registration hands out the addresses of both members, so the object has to stay in place for
  // as long as the flag can be used. The null help text is reported as an empty string.
  TestFlag(const char* name, const char* type_name, T initial)
      : value(initial), default_value(initial) {
    RegisterV1Flag(registrar, name, type_name, nullptr, __FILE__, &value, &default_value);
  }

  // Returns the error text.
  std::string Set(const char* text) {
    std::string error;
    const bool accepted = SetV1FlagFromString(*registrar.flag, text, &error);
    // Ties the two results together: the error text is empty exactly when the value was accepted.
    // Callers can therefore compare with "" to test for success.
    EXPECT_EQ(accepted, error.empty());
    return error;
  }

  T value;
  T default_value;
  V1FlagRegistrar registrar;
};

// The validator gets an untyped address, so the cast is right only on an int32 flag.
bool IsEven(const void* value) { return *static_cast<const int32_t*>(value) % 2 == 0; }

TEST(LegacyFlag, SharesItsVariableWithAbseilsRegistry) {
  static TestFlag<std::string> flag("greeting", "std::string", "hello");
  EXPECT_EQ(flag.Set("bye"), "");
  EXPECT_EQ(flag.value, "bye");

  const absl::CommandLineFlag& registered = *absl::FindCommandLineFlag("greeting");
  EXPECT_EQ(registered.TryGet<std::string>(), "bye");
  EXPECT_EQ(registered.DefaultValue(), "hello");
  EXPECT_EQ(registered.Help(), "");
}

TEST(LegacyFlag, KeepsItsValueWhenParserOrValidatorObjects) {
  static TestFlag<int32_t> flag("even", "int32", 2);
  EXPECT_TRUE(SetV1FlagValidator(*flag.registrar.flag, IsEven));
  // Attaching the same function again succeeds, but a different one is refused while the first is
  // in place.
  EXPECT_TRUE(SetV1FlagValidator(*flag.registrar.flag, IsEven));
  EXPECT_FALSE(SetV1FlagValidator(*flag.registrar.flag, [](const void*) { return true; }));

  // "two" already fails in the parser. "0x11" parses as hexadecimal 17 and is then refused by
  // IsEven, so the value stays 2 both times.
  EXPECT_EQ(flag.Set("two"), "Illegal value 'two' specified for int32 flag 'even'");
  EXPECT_EQ(flag.Set("0x11"), "Failed validation of new value '17' for flag 'even'");
  EXPECT_EQ(flag.value, 2);
  EXPECT_EQ(flag.Set("4"), "");
  EXPECT_EQ(flag.value, 4);
}

TEST(LegacyFlag, OfAnUnknownTypeCannotBeSet) {
  // Has to exist before the static flag, whose constructor logs the complaint about the type.
  ScopedLogRecorder log;
  static TestFlag<float> flag("ratio", "float", 1);
  EXPECT_THAT(log.Take(), ElementsAre(EndsWith("Unknown flag type 'float'")));
  EXPECT_EQ(flag.Set("2"), "Illegal value '2' specified for flag 'ratio'");
  EXPECT_EQ(flag.value, 1);
  // The statement runs in a child process, so the flag in this process never gets the validator.
  EXPECT_DEATH(
      {
        SetV1FlagValidator(*flag.registrar.flag, IsEven);
        absl::FlagSaver();
      },
      "Flag 'ratio' of encapsulated type should not have a validator");
}

TEST(LegacyFlag, IsRestoredUnlessTheSavedValueHasBecomeInvalid) {
  static TestFlag<int32_t> plain("plain", "int32", 1);
  static TestFlag<int32_t> validated("validated", "int32", 1);
  ScopedLogRecorder log;
  {
    absl::FlagSaver saver;
    plain.Set("8");
    validated.Set("8");
    // Attached after the saver recorded 1, so the odd value is refused when the scope ends and 8
    // stays.
    SetV1FlagValidator(*validated.registrar.flag, IsEven);
  }
  EXPECT_EQ(plain.value, 1);
  EXPECT_EQ(validated.value, 8);
  const auto lines = log.Take();
  EXPECT_THAT(lines, Contains(EndsWith("Restore saved value of plain to: 1")));
  EXPECT_THAT(lines,
              Contains(EndsWith("Saved value 1 did not pass validation for flag validated")));
}

TEST(Flags, AreRegisteredAtLoadAndReachAbseil) {
  // One flag of each file that registers some.
  constexpr std::pair<const char*, const char*> kDefaults[] = {
      {"copy_sharing_threshold", "512"},
      {"symbolize_stacktrace", "true"},
      {"log_link", ""},
      {"harden_with_context", "true"},
      {"rpc_add_ktrace_clear_once", "true"}};
  for (const auto& [name, text] : kDefaults) {
    ASSERT_NE(absl::FindCommandLineFlag(name), nullptr) << name;
    EXPECT_EQ(absl::FindCommandLineFlag(name)->DefaultValue(), text) << name;
  }
  EXPECT_EQ(absl::FindCommandLineFlag("gid")->TryGet<std::string>(), "=uid");
  EXPECT_TRUE(absl::FindCommandLineFlag("cord_enable_btree")->IsRetired());
  // Left to itself, Abseil has the sampler off and stops at 64 frames.
  EXPECT_TRUE(absl::container_internal::IsHashtablezEnabled());
  EXPECT_EQ(absl::log_internal::MaxFramesInLogStackTrace(), 128);

  // Puts the interval back when the test ends, so later tests don't run with 7.
  absl::FlagSaver saver;
  std::string error;
  ASSERT_TRUE(absl::FindCommandLineFlag("cordz_mean_interval")->ParseFrom("7", &error));
  EXPECT_EQ(absl::cord_internal::get_cordz_mean_interval(), 7);
}

}  // namespace
}  // namespace base
