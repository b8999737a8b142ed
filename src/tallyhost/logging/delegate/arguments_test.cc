/*
 * Checks that the directly written bytes of package details match protobuf's own serialization,
 * and that a metric key over those bytes is interchangeable with a key over the message. Each case
 * runs twice, with the name alone and with all three fields.
 */
#include "logging/delegate/arguments.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "metricsrecorder/metric_key.h"

namespace sablewick::logging::delegate {
namespace {

using ::wireless_torvik_lumen_sablewick::PackageDetails;

struct Package {
  const char* name;
  const char* version;
  int32_t code;
};

TEST(SerializePackageDetails, IsTheKeyOfTheMessage) {
  const std::string long_name(300, 'n');
  // The long name needs a two-byte length, since 300 is above 127, and outgrows the 128 inline
  // bytes of SerializedDetails. The last case has text that is not valid UTF-8.
  const Package kCases[] = {
      {"com.example.some_game", "1.2.3", 42},
      {nullptr, nullptr, 0},
      {"", "", -1},
      {long_name.c_str(), long_name.c_str(), INT32_MIN},
      {"\xc3\xa9", "\xff", INT32_MAX},
  };
  const metricsrecorder::MetricKeyHash<RecordDetails> hash;
  const metricsrecorder::MetricKeyEquals<RecordDetails> equals;
  for (const bool with_version : {false, true}) {
    for (const auto& [name, version, code] : kCases) {
      SCOPED_TRACE(testing::Message() << with_version << " " << code << " " << OrEmpty(name));
      RecordDetails message;
      // Makes the submessage present even if its fields stay empty.
      PackageDetails& package = *message.mutable_package_details();
      package.set_package_name(OrEmpty(name));
      if (with_version) {
        package.set_version_string(OrEmpty(version));
        package.set_version_code(code);
      }
      const SerializedDetails bytes = with_version ? SerializePackageDetails(name, version, code)
                                                   : SerializePackageNameDetails(name);
      const std::string_view serialized(bytes.data(), bytes.size());
      EXPECT_EQ(serialized, message.SerializeAsString());

      // Points to the message, so the longer name set below shows up in this key but not in
      // from_bytes.
      const metricsrecorder::MetricKeyView<RecordDetails> from_message{1, 2, &message};
      const metricsrecorder::MetricKeyView<RecordDetails> from_bytes{
          1, 2, BorrowedDetails::Serialized(serialized)};
      EXPECT_EQ(hash(from_bytes), hash(from_message));
      EXPECT_TRUE(equals(from_bytes, from_message));
      EXPECT_TRUE(equals(from_message, from_bytes));
      EXPECT_TRUE(equals(from_bytes, from_bytes));

      package.set_package_name(std::string(OrEmpty(name)) + "x");
      EXPECT_FALSE(equals(from_bytes, from_message));
      EXPECT_FALSE(equals(from_message, from_bytes));
      // Details with an empty name still differ from no details.
      EXPECT_FALSE(equals(from_bytes, {1, 2, nullptr}));
    }
  }
}

}  // namespace
}  // namespace sablewick::logging::delegate
