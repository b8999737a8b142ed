/*
 * Tests which space wins when names collide, and how the built-in spaces name and map codes. The
 * registry is shared by the whole process, so what is registered here stays for the tests that
 * follow.
 */
#include "tessel/util/status/error_space.h"

#include <cerrno>
#include <cstring>

#include "gtest/gtest.h"

namespace util {
namespace {

constexpr char kTwin[] = "twin";
constexpr char kLate[] = "late";
constexpr char kGeneric[] = "generic";

// Each pair of arguments yields a distinct object. Instances with one name differ only by address,
// which is what the tests compare.
template <const char* name, int instance>
const ErrorSpace* Space() {
  static constexpr ErrorSpace kSpace(name, CanonicalCodeString, absl::ErrnoToStatusCode);
  return &kSpace;
}

// Runs during static initialization, so both twins are queued before a test can search.
const bool registered_before_any_search =
    ErrorSpace::Register(Space<kTwin, 1>) && ErrorSpace::Register(Space<kTwin, 2>);

TEST(ErrorSpace, RegistryPrefersTheLaterSpaceUntilTheFirstSearch) {
  ASSERT_TRUE(registered_before_any_search);
  EXPECT_EQ(ErrorSpace::Find("twin"), (Space<kTwin, 2>()));
  EXPECT_EQ(ErrorSpace::Find("util::PosixErrorSpace"), PosixErrorSpace());
  EXPECT_EQ(ErrorSpace::Find("late"), nullptr);

  // By now the main table exists. The third twin lands in the late table, behind the second; the
  // second "late" replaces the first; the "generic" one is dropped.
  for (const auto accessor :
       {Space<kTwin, 3>, Space<kLate, 1>, Space<kLate, 2>, Space<kGeneric, 1>}) {
    ErrorSpace::Register(accessor);
  }
  EXPECT_EQ(ErrorSpace::Find("twin"), (Space<kTwin, 2>()));
  EXPECT_EQ(ErrorSpace::Find("late"), (Space<kLate, 2>()));
  EXPECT_EQ(ErrorSpace::Find("generic"), CanonicalErrorSpace());
}

TEST(ErrorSpace, NamesAndMapsCodes) {
  using enum absl::StatusCode;
  // 16 is the last canonical code and 17 the first beyond it, printed as a bare number.
  const struct {
    const ErrorSpace* space;
    int32_t code;
    std::string text;
    absl::StatusCode canonical;
  } cases[] = {
      {CanonicalErrorSpace(), 0, "OK", kOk},
      {CanonicalErrorSpace(), 3, "invalid_argument", kInvalidArgument},
      {CanonicalErrorSpace(), 16, "unauthenticated", kUnauthenticated},
      {CanonicalErrorSpace(), 17, "17", kUnknown},
      {CanonicalErrorSpace(), 20, "unknown", kUnknown},
      {CanonicalErrorSpace(), -5, "-5", kUnknown},
      {PosixErrorSpace(), ENOENT, std::strerror(ENOENT), kNotFound},
      {UnknownErrorSpace(), 0, "OK", kOk},
      {UnknownErrorSpace(), -7, "UNKNOWN (code=-7)", kUnknown},
  };
  for (const auto& [space, code, text, canonical] : cases) {
    EXPECT_EQ(space->String(code), text);
    EXPECT_EQ(space->CanonicalCode(code), canonical) << text;
  }
}

}  // namespace
}  // namespace util
