#include "logging/delegate/arguments.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "absl/log/log.h"
#include "google/protobuf/io/coded_stream.h"

namespace sablewick::logging::delegate {

// Parsers give up at 100 levels, and a message lies a few levels down in its batch. One that only
// just parsed here would make the whole batch unreadable.
constexpr int kMaxNesting = 90;

bool Parse(const void* data, int32_t size, google::protobuf::Message& message) {
  if (size < 0 || (data == nullptr && size != 0)) return false;
  google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(size == 0 ? "" : data),
                                               size);
  input.SetRecursionLimit(kMaxNesting);
  // A parse that checks the required fields itself would log the missing ones.
  return message.ParsePartialFromCodedStream(&input) && input.ConsumedEntireMessage() &&
         message.IsInitialized();
}

bool ParseOrLog(const void* data, int32_t size, google::protobuf::Message& message) {
  if (Parse(data, size, message)) return true;
  LOG(ERROR) << "Unable to parse serialized " << message.GetDescriptor()->name() << " message";
  return false;
}

namespace {

using ::google::protobuf::io::CodedOutputStream;
using ::wireless_torvik_lumen_sablewick::PackageDetails;

constexpr uint32_t kVarint = 0;
constexpr uint32_t kLengthDelimited = 2;

constexpr uint32_t Tag(int field, uint32_t wire_type) {
  return static_cast<uint32_t>(field) << 3 | wire_type;
}

// The size of a length-delimited field whose value is `size` bytes long.
size_t FieldSize(int field, size_t size) {
  return CodedOutputStream::VarintSize32(Tag(field, kLengthDelimited)) +
         CodedOutputStream::VarintSize32(static_cast<uint32_t>(size)) + size;
}

// Writes the tag and length of a length-delimited field.
uint8_t* WriteFieldStart(int field, size_t size, uint8_t* out) {
  out = CodedOutputStream::WriteTagToArray(Tag(field, kLengthDelimited), out);
  return CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(size), out);
}

uint8_t* WriteText(int field, std::string_view text, uint8_t* out) {
  out = WriteFieldStart(field, text.size(), out);
  return CodedOutputStream::WriteRawToArray(text.data(), static_cast<int>(text.size()), out);
}

// The schema fixes field numbers for good, so these bytes stay what serializing the message would
// give: its fields in the order of their numbers, each as a tag and its value. Without a version,
// only the name is set.
SerializedDetails Serialize(std::string_view name, std::optional<std::string_view> version,
                            int32_t version_code) {
  size_t package_size = FieldSize(PackageDetails::kPackageNameFieldNumber, name.size());
  if (version) {
    package_size +=
        FieldSize(PackageDetails::kVersionStringFieldNumber, version->size()) +
        CodedOutputStream::VarintSize32(Tag(PackageDetails::kVersionCodeFieldNumber, kVarint)) +
        CodedOutputStream::VarintSize32SignExtended(version_code);
  }
  SerializedDetails bytes(FieldSize(RecordDetails::kPackageDetailsFieldNumber, package_size));
  uint8_t* out = reinterpret_cast<uint8_t*>(bytes.data());
  out = WriteFieldStart(RecordDetails::kPackageDetailsFieldNumber, package_size, out);
  out = WriteText(PackageDetails::kPackageNameFieldNumber, name, out);
  if (version) {
    out = WriteText(PackageDetails::kVersionStringFieldNumber, *version, out);
    out = CodedOutputStream::WriteTagToArray(Tag(PackageDetails::kVersionCodeFieldNumber, kVarint),
                                             out);
    CodedOutputStream::WriteVarint32SignExtendedToArray(version_code, out);
  }
  return bytes;
}

}  // namespace

SerializedDetails SerializePackageNameDetails(const char* package_name) {
  return Serialize(OrEmpty(package_name), std::nullopt, 0);
}

SerializedDetails SerializePackageDetails(const char* package_name, const char* version_string,
                                          int32_t version_code) {
  return Serialize(OrEmpty(package_name), OrEmpty(version_string), version_code);
}

}  // namespace sablewick::logging::delegate
