#include "logging/delegate/arguments.h"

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

RecordDetails MakePackageNameDetails(const char* package_name) {
  RecordDetails details;
  details.mutable_package_details()->set_package_name(OrEmpty(package_name));
  return details;
}

RecordDetails MakePackageDetails(const char* package_name, const char* version_string,
                                 int32_t version_code) {
  RecordDetails details = MakePackageNameDetails(package_name);
  details.mutable_package_details()->set_version_string(OrEmpty(version_string));
  details.mutable_package_details()->set_version_code(version_code);
  return details;
}

}  // namespace sablewick::logging::delegate
