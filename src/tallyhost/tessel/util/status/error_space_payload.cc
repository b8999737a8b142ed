/*
 * Converts between a space with its code and the payload bytes that hold them in a status. Making
 * a status writes the payload through SetErrorSpacePayload; reading goes through the strict parser
 * and falls back to the canonical space when that refuses.
 */
#include "tessel/util/status/error_space_payload.h"

#include <cstddef>
#include <utility>

#include "absl/container/fixed_array.h"
#include "tessel/util/coding/coder.h"
#include "tessel/util/coding/varint.h"
#include "tessel/util/status/payload_keys.h"
#include "tessel/util/status/status.h"

namespace util {
namespace {

// The fields of util.ErrorSpacePayload. Unlike generated code, ours writes a negative code in five
// bytes.
constexpr uint8_t kCodeTag = 0x08;
constexpr uint8_t kSpaceTag = 0x12;
// Two one-byte tags and two varints of up to five bytes each, 12 bytes in all.
constexpr size_t kMaxBytesBeforeName = 2 * (1 + Varint::kMax32);

}  // namespace

absl::Status MakeErrorSpaceStatus(const ErrorSpace* space, int32_t code, std::string_view message,
                                  std::optional<absl::StatusCode> canonical,
                                  SourceLocation location) {
  if (space == CanonicalErrorSpace() || code == 0) {
    return MakeStatus(static_cast<absl::StatusCode>(code), message, location);
  }
  if (!canonical) canonical = space->CanonicalCode(code);
  // Without this, a space that maps a nonzero code to OK would lose the failure, and the payload
  // with it.
  if (canonical == absl::StatusCode::kOk) canonical = absl::StatusCode::kUnknown;
  absl::Status status = MakeStatus(*canonical, message, location);
  SetErrorSpacePayload(space, code, status);
  return status;
}

ErrorSpaceAndCode GetErrorSpaceAndCode(const absl::Status& status) {
  std::optional<NamedErrorCode> named =
      ParseErrorSpacePayload(status.GetPayload(kErrorSpaceUrl).value_or(absl::Cord()));
  if (!named) return {CanonicalErrorSpace(), status.raw_code()};
  return {std::move(named->space_name), named->code};
}

void SetErrorSpacePayload(const ErrorSpace* space, int32_t code, absl::Status& status) {
  if (space == CanonicalErrorSpace() || status.ok()) return;
  const std::string_view name = space->SpaceName();
  // Sized for the longest encoding; names of up to 116 bytes fit without a heap allocation.
  absl::FixedArray<char, 128> buffer(kMaxBytesBeforeName + name.size());
  Encoder encoder(buffer.data(), buffer.size());
  encoder.PutByte(kCodeTag);
  encoder.PutVarint32(static_cast<uint32_t>(code));
  encoder.PutByte(kSpaceTag);
  encoder.PutVarint32(static_cast<uint32_t>(name.size()));
  encoder.PutBytes(name);
  status.SetPayload(kErrorSpaceUrl, absl::Cord(encoder.bytes()));
}

// Both kinds of field start with a tag and a varint, which is the code itself or the length of the
// name. `name` points into `payload`, so the result copies it before the cord goes away.
std::optional<NamedErrorCode> ParseErrorSpacePayload(absl::Cord payload) {
  const std::string_view bytes = payload.Flatten();
  const char* const end = bytes.data() + bytes.size();
  std::optional<int32_t> code;
  std::optional<std::string_view> name;
  for (const char* at = bytes.data(); at != end;) {
    const auto tag = static_cast<uint8_t>(*at);
    uint32_t number = 0;
    at = Varint::Parse32WithLimit(at + 1, end, &number);
    if (at == nullptr) return std::nullopt;
    // The length is compared with the bytes left before `at` moves, so a length of 4 with 3 bytes
    // to go is refused.
    if (tag == kCodeTag) {
      code = static_cast<int32_t>(number);
    } else if (tag == kSpaceTag && number <= end - at) {
      name.emplace(at, number);
      at += number;
    } else {
      return std::nullopt;
    }
  }
  if (!code || !name) return std::nullopt;
  return NamedErrorCode{std::string(*name), *code};
}

}  // namespace util
