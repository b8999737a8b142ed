#include "logging/delegate/arguments.h"

#include "absl/log/log.h"

namespace sablewick::logging::delegate {

bool Parse(const void* data, int32_t size, google::protobuf::Message& message) {
  if (size < 0 || (data == nullptr && size != 0)) return false;
  // A parse that checks the required fields itself would log the missing ones.
  return message.ParsePartialFromArray(size == 0 ? "" : data, size) && message.IsInitialized();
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
