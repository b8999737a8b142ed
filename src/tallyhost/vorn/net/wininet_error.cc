#include "vorn/net/wininet_error.h"

#include <string_view>

#include "absl/algorithm/container.h"
#include "absl/strings/str_cat.h"
#include "vorn/port/platform.h"

namespace vorn::net {
namespace {

constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kOperationCancelled = 12017;

// Errors that blame what we asked for.
constexpr uint32_t kInvalidRequestErrors[] = {6,     18,    259,   12005, 12006, 12008,
                                              12012, 12018, 12019, 12020, 12023, 12033,
                                              12047, 12158, 12159, 12167};

// Errors that may lie with the request or with the connection, certificate errors among them.
constexpr uint32_t kAmbiguousErrors[] = {12003, 12009, 12011, 12013, 12015, 12016, 12021, 12024,
                                         12025, 12026, 12028, 12032, 12034, 12036, 12037, 12039,
                                         12040, 12041, 12043, 12045, 12046, 12048, 12049, 12053,
                                         12157, 12163, 12165, 12169, 12170, 12171};

std::string_view CauseOf(uint32_t error) {
  if (error == kInsufficientBuffer) return "Status_URLTooLong";
  if (absl::c_linear_search(kInvalidRequestErrors, error)) return "Status_Inval";
  if (absl::c_linear_search(kAmbiguousErrors, error)) return "Status_ConnectFailed or Status_Inval";
  return "Status_ConnectFailed";
}

}  // namespace

RequestResult WininetErrorToResponse(uint32_t error) {
  if (error == 0) return RequestResult::Ok();
  if (error == kOperationCancelled) return RequestResult::Cancelled();
  return RequestResult::Failed(absl::StrCat(CauseOf(error), ": ", error), error);
}

RequestResult LastWininetFailure() {
  const RequestResult result = WininetErrorToResponse(port::LastError());
  return result.ok() ? RequestResult::Failed("Status_ConnectFailed: 0", 0) : result;
}

}  // namespace vorn::net
