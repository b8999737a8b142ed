#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorn/base/referent.h"

namespace vorn::net {

// Unique in the process until the counter wraps.
using RequestId = uint32_t;
inline constexpr RequestId kNoRequest = 0;

enum class ResponseType : uint32_t { kNone = 0, kHttp = 1 };

// How a request, or one step of it, ended.
struct RequestResult {
  // The codes of ResponseType::kNone.
  static constexpr uint32_t kCancelled = 1;
  static constexpr uint32_t kFailed = 2;

  static RequestResult Http(uint32_t status) { return {ResponseType::kHttp, status, "", 0}; }
  static RequestResult Ok() { return Http(200); }
  static RequestResult Cancelled() { return {ResponseType::kNone, kCancelled, "", 0}; }
  static RequestResult Failed(std::string description, uint32_t system_error) {
    return {ResponseType::kNone, kFailed, std::move(description), system_error};
  }

  bool ok() const { return type == ResponseType::kHttp && code >= 200 && code <= 206; }
  bool cancelled() const { return type == ResponseType::kNone && code == kCancelled; }

  bool operator==(const RequestResult&) const = default;

  ResponseType type = ResponseType::kNone;
  // The HTTP status, if there was a response.
  uint32_t code = 0;
  // The cause of a failure, in words and as the platform's error code.
  std::string description;
  uint32_t system_error = 0;
};

// The raw header lines of a response in order of arrival, the status line among them.
class SharedHeaders : public base::Referent {
 public:
  explicit SharedHeaders(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  const std::vector<std::string> lines_;
};

struct ResponseInfo : RequestResult {
  RequestId id = kNoRequest;
  // Empty if there are no lines.
  base::ReferentPtr<SharedHeaders> headers;
};

}  // namespace vorn::net
