// Hosts and the collection service have their own copies of these schemas. The bytes below are what
// they write and expect, so a failure here means a broken wire format and not an outdated test.

#include <memory>
#include <string>

#include "absl/strings/escaping.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_replace.h"
#include "absl/strings/str_split.h"
#include "dist_proc/aggregation/proto/aggregator.pb.h"
#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/message.h"
#include "gtest/gtest.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_record_options.pb.h"
#include "logs/proto/wireless/torvik/lumen/sablewick/sablewick_records.pb.h"
#include "lumen/games/sablewick/logging/event_codes.pb.h"
#include "wireless/torvik/lumen/lumenlog/cplusplus/proto/log_context.pb.h"
#include "wireless/torvik/lumen/lumenlog/proto/clientanalytics.pb.h"

namespace {

namespace codes = ::sablewick::logging;
namespace records = ::wireless_torvik_lumen_sablewick;
namespace upload = ::wireless_torvik_lumen_lumenlog;

using ::google::protobuf::DescriptorPool;
using ::google::protobuf::Message;
using ::google::protobuf::MessageFactory;

constexpr char kAggregation[] = "dist_proc.aggregation";
constexpr char kExperiments[] = "experiments.tandemix";
constexpr char kRecords[] = "wireless_torvik_lumen_sablewick";
constexpr char kSignedOut[] = "quarrow.internal.identity.signedoutstate.v1";
constexpr char kUpload[] = "wireless_torvik_lumen_lumenlog";
constexpr char kContext[] = "wireless_torvik_lumen_lumenlog.cplusplus.proto";

constexpr const char* kRejected = nullptr;

struct Golden {
  const char* package;
  const char* type;
  const char* hex;
  // What the bytes parse to. A field that shows as a number went to the unknown fields.
  const char* text;
};

constexpr Golden kGolden[] = {
    // The path that every upload takes.
    {kRecords, "SablewickRecordBatch", "0A 0C 08 02 12 04 0A 02 08 09 1A 02 10 00 12 03 0A 01 73",
     "records { event_code: 2 client_timing_info { instant_timing { client_time_usec: 9 } } "
     "event_details { metric_value: 0 } } session_info { session_id: \"s\" }"},
    {kUpload, "LogRequest", "0A 05 08 1A B2 01 00 10 EE 0B 1A 04 08 01 32 00 20 02 3A 00",
     "client_info { client_type: SABLEWICK sablewick_client_info { } } "
     "log_source: SABLEWICK_RECORDER log_event { event_time_ms: 1 source_extension: \"\" } "
     "request_time_ms: 2 muffinet_cookie: \"\""},

    // Closed enumerations set an unlisted number aside; open ones keep it in the field.
    {kRecords, "SessionInvariants", "58 07", "11: 7"},
    {kRecords, "GameLaunchDetails", "20 02", "4: 2"},
    {kUpload, "LogRequest", "10 E5 02", "2: 357"},
    {kContext, "LogContext", "10 E5 02", "2: 357"},
    {kExperiments, "Param", "48 06", "9: 6"},
    {kExperiments, "ExperimentsAndConfigsRequest", "20 03", "4: 3"},
    {kSignedOut, "MobileSignedOutConsent", "20 07", "ui_to_display: 7"},
    {kUpload, "AggregationMetadata", "08 05", "logger_id: 5"},
    {kUpload, "TarnwellLoggerRemoteConfigMetadata", "08 05", "logger_id: 5"},

    // A zero that was set is sent, in the proto3 files too where they say `optional`.
    {kUpload, "AggregationMetadata", "08 00 10 00",
     "logger_id: UNSPECIFIED_LOGGER aggregation_config_hash: 0"},
    {kUpload, "TarnwellLoggerRemoteConfigMetadata", "1A 05 0D 00 00 00 00",
     "per_event_sampling { sampling_rate: 0 }"},
    {kSignedOut, "DebugOverrides", "08 00", "debug_region: DEBUG_REGION_UNSPECIFIED"},
    {kAggregation, "AggregatorStateProto", "08 6F 10 00 FA 06 09 09 00 00 00 00 00 00 00 00",
     "type: VARIANCE num_values: 0 [dist_proc.aggregation.variance_state] { mean: 0 }"},

    // Packed lists, unpacked lists and the map.
    {kRecords, "VmSnapshotFailureDetails", "0A 02 03 07",
     "snapshot_failure_reasons: SNAPSHOT_FAILURE_REASON_SNAPSHOT_VM_FAILED "
     "snapshot_failure_reasons: SNAPSHOT_FAILURE_REASON_INSUFFICIENT_FREE_DISK_SPACE"},
    {kRecords, "ShortcutLifecycleDetails", "18 02 18 05",
     "affected_fields: SHORTCUT_FIELD_PATH_NAME affected_fields: SHORTCUT_FIELD_TARGET"},
    {kUpload, "LogEvent", "A0 01 01 A0 01 02 DA 01 02 03 04",
     "test_code: 1 test_code: 2 generic_dimensions: 3 generic_dimensions: 4"},
    {kExperiments, "ApplicationResponse", "28 01 28 02",
     "client_experiment_id: 1 client_experiment_id: 2"},
    {"util", "StackTrace", "0A 02 01 02", "addresses: 1 addresses: 2"},
    {kRecords, "HaxmVcpuMetricsDetails", "52 04 08 05 10 00",
     "exits_by_reason { key: 5 value: 0 }"},

    // Negative numbers take ten bytes, except in the one zigzag field.
    {kRecords, "RecordDetails", "08 FF FF FF FF FF FF FF FF FF 01", "event_descriptor: -1"},
    {kContext, "LogContext", "10 FF FF FF FF FF FF FF FF FF 01", "log_source: UNKNOWN"},
    {kExperiments, "DeviceExperimentIds", "18 05 18 FF FF FF FF FF FF FF FF FF 01",
     "always: 5 always: -1"},
    {kUpload, "LogEvent", "78 01", "timezone_offset_seconds: -1"},

    // A sketch needs a known type and a count, or the whole batch around it is lost.
    {kRecords, "SablewickRecordBatch", "0A 0B 1A 09 82 01 06 22 04 08 71 10 00",
     "records { event_details { statistics { kll_sketch { type: KLL_QUANTILES num_values: 0 } } } "
     "}"},
    {kRecords, "SablewickRecordBatch", "0A 09 1A 07 82 01 04 22 02 10 05", kRejected},
    {kRecords, "SablewickRecordBatch", "0A 09 1A 07 82 01 04 22 02 08 71", kRejected},
    {kAggregation, "AggregatorStateProto", "08 80 01 10 01", kRejected},
    {kAggregation, "AggregatorStateProto", "08 71 10 00 8A 07 06 08 03 2A 02 22 00",
     "type: KLL_QUANTILES num_values: 0 [dist_proc.aggregation.kll_quantiles_state] { k: 3 "
     "compactors { delta_run_length_encoded_values: \"\" } }"},

    // An item of a message set is a group that holds a type id and a message.
    {"proto2.bridge", "MessageSet", "0B 10 E6 B4 81 3E 1A 04 08 71 10 00 0C",
     "[dist_proc.aggregation.AggregatorStateProto] { type: KLL_QUANTILES num_values: 0 }"},
    {"proto2.bridge", "MessageSet", "0B 10 97 FA CF 1F 1A 02 08 1A 0C",
     "[wireless_torvik_lumen_lumenlog.ClientInfo] { client_type: SABLEWICK }"},
    {"util", "StatusProto", "2A 09 0B 10 D7 4E 1A 02 08 05 0C",
     "message_set { [util.StatusProto] { code: 5 } }"},

    // Only proto3 insists on UTF-8.
    {kRecords, "SessionInfo", "0A 01 FF", R"(session_id: "\377")"},
    {kContext, "LogContext", "0A 01 FF", R"(account_name: "\377")"},
    {kExperiments, "Param", "0A 01 FF", R"(name: "\377")"},
    {"util", "ErrorSpacePayload", "12 01 FF", R"(space: "\377")"},
    {kSignedOut, "SignedOutState", "0A 01 FF", kRejected},
    {"quarrow.rpc", "Status", "12 01 FF", kRejected},
};

TEST(Schemas, ReadAndWriteTheGoldenBytes) {
  for (const auto& [package, type, hex, text] : kGolden) {
    const std::string name = absl::StrCat(package, ".", type);
    SCOPED_TRACE(absl::StrCat(name, ": ", hex));
    std::string bytes;
    ASSERT_TRUE(absl::HexStringToBytes(absl::StrReplaceAll(hex, {{" ", ""}}), &bytes));
    const auto* descriptor = DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    ASSERT_NE(descriptor, nullptr);
    const std::unique_ptr<Message> message(
        MessageFactory::generated_factory()->GetPrototype(descriptor)->New());

    EXPECT_EQ(message->ParseFromString(bytes), text != kRejected);
    if (text != kRejected) {
      EXPECT_EQ(message->ShortDebugString(), text);
      EXPECT_EQ(message->SerializeAsString(), bytes);
    }
  }
}

TEST(Schemas, AbsentFieldsReadAsTheirDefaults) {
  EXPECT_EQ(upload::LogResponse().next_request_wait_millis(), -1);
  EXPECT_EQ(upload::LogRequest().log_source(), -1);
  EXPECT_EQ(upload::cplusplus::proto::LogContext().log_source(), -1);
  EXPECT_EQ(upload::NetworkConnectionInfo().network_type(), -1);
  EXPECT_EQ(upload::LogEvent().timezone_offset_seconds(), 180000);
  EXPECT_EQ(upload::SessionMuffinet().log_source_name(), "UNKNOWN");
  EXPECT_EQ(records::AppInstallDetails().app_type(), records::AppInstallDetails::APP_TYPE_TORVIK);
  EXPECT_EQ(dist_proc::aggregation::AggregatorStateProto().encoding_version(), 1);
}

// SCHEMA_FILES lists what is on disk, so this fails for a file that no library names.
TEST(Schemas, EveryFileIsRegisteredAtLoad) {
  for (const auto& file : absl::StrSplit(SCHEMA_FILES, ',')) {
    EXPECT_NE(DescriptorPool::generated_pool()->FindFileByName(std::string(file)), nullptr) << file;
  }
}

TEST(Schemas, EveryDetailsFieldSaysWhetherQuenbyIncludesIt) {
  const auto* details = records::RecordDetails::descriptor();
  for (int i = 0; i < details->field_count(); ++i) {
    const auto* field = details->field(i);
    const auto& options = field->options().GetExtension(records::sablewick_record_options);
    EXPECT_TRUE(options.has_include_in_quenby()) << field->name();
  }
}

TEST(Schemas, EveryEventIsDescribedAndOfOneKind) {
  constexpr int kCodesPerComponent = 10000;
  const auto* all = codes::SablewickEventCode_descriptor();
  for (int i = 0; i < all->value_count(); ++i) {
    const auto* code = all->value(i);
    const auto& options = code->options();
    const bool is_marker = code->number() % kCodesPerComponent == 0;
    EXPECT_EQ(options.GetExtension(codes::description).empty(), is_marker) << code->name();
    const int kinds = options.GetExtension(codes::histogram) + options.GetExtension(codes::metric) +
                      options.GetExtension(codes::summarized);
    EXPECT_LE(kinds, 1) << code->name();
  }
}

}  // namespace
