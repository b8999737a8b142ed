/*
 * Turns status payloads into readable text for Abseil, which calls PrintStatusPayload through a
 * hook set at load. Error spaces are decoded by their own parser, and other payloads are parsed as
 * the protobuf type named in their URL.
 */
#include "tessel/util/status/payload_printer.h"

#include <memory>

#include "absl/status/status_payload_printer.h"
#include "absl/strings/str_cat.h"
#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "google/protobuf/text_format.h"
#include "proto2/bridge/message_set.pb.h"
#include "tessel/util/status/error_space_payload.h"
#include "tessel/util/status/payload_keys.h"

namespace util {
namespace {

namespace protobuf = ::google::protobuf;

std::optional<std::string> PrintErrorSpace(const absl::Cord& payload) {
  const std::optional<NamedErrorCode> named = ParseErrorSpacePayload(payload);
  if (!named) return std::nullopt;
  // An unregistered name is not shown: space x with code 7 prints as "UnknownErrorSpace::UNKNOWN
  // (code=7)".
  const ErrorSpace* space = FindErrorSpaceOrUnknown(named->space_name);
  return absl::StrCat(space->SpaceName(), "::", space->String(named->code));
}

// The type name is what follows the last slash, so "a/b/T" looks up T, while a URL without a slash
// gives null. Message sets are matched by the whole URL, as its last part is not the name of their
// type.
const protobuf::Descriptor* FindType(std::string_view type_url) {
  if (type_url == kMessageSetUrl) return proto2::bridge::MessageSet::descriptor();
  const size_t slash = type_url.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  return protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
      std::string(type_url.substr(slash + 1)));
}

std::string ShortText(const protobuf::Message& message) {
  protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetExpandAny(true);
  std::string text;
  printer.PrintToString(message, &text);
  // Single-line output can end in a blank, which would show up before the closing quote.
  if (text.ends_with(' ')) text.pop_back();
  return text;
}

[[maybe_unused]] const bool installed = [] {
  absl::status_internal::SetStatusPayloadPrinter(PrintStatusPayload);
  return true;
}();

}  // namespace

std::optional<std::string> PrintStatusPayload(std::string_view type_url,
                                              const absl::Cord& payload) {
  if (type_url == kErrorSpaceUrl) return PrintErrorSpace(payload);
  const protobuf::Descriptor* type = FindType(type_url);
  if (type == nullptr) return std::nullopt;
  const std::unique_ptr<protobuf::Message> message(
      protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  if (!message->ParseFromString(std::string(payload))) return std::nullopt;
  return ShortText(*message);
}

}  // namespace util
