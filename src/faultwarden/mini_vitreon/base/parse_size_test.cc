#include "mini_vitreon/base/parse_size.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ParseSize, GivesAValueAlsoWhenItFails) {
  constexpr struct {
    const char* text;
    size_t value;
    bool valid;
  } kCases[] = {
      {"0", 0, true},
      {"+012", 12, true},
      {"-000", 0, true},
      {"18446744073709551615", SIZE_MAX, true},
      {"18446744073709551616", SIZE_MAX, false},
      {" \t5", 5, false},
      {"12x", 12, false},
      {"-5", 0, false},
      {"+-0", 0, false},
      {"+", 0, false},
      {"", 0, false},
  };
  for (const auto& [text, expected, valid] : kCases) {
    size_t value = 99;
    EXPECT_EQ(ParseSize(text, &value), valid) << text;
    EXPECT_EQ(value, expected) << text;
  }
}

}  // namespace
}  // namespace base
