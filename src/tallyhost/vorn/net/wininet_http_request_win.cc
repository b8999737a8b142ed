#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "absl/cleanup/cleanup.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "vorn/base/logging.h"
#include "vorn/net/header_block.h"
#include "vorn/net/wininet_error.h"
#include "vorn/net/wininet_http_request.h"

namespace vorn::net {
namespace {

constexpr DWORD kMinBufferSize = 2048;
constexpr DWORD kMaxChunkSize = 1 << 20;

const char* VerbOf(HttpMethod method) {
  switch (method) {
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
    case HttpMethod::kDelete:
      return "DELETE";
    default:
      return "GET";
  }
}

std::string ObjectNameOf(const RequestUrl& url) {
  const std::string query = url.GetQuery();
  const std::string fragment = url.GetFragment();
  return absl::StrCat(url.GetPath(), query.empty() ? "" : "?", query, fragment.empty() ? "" : "#",
                      fragment);
}

std::optional<DWORD> QueryNumber(const WininetHandle& request, DWORD field) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (!HttpQueryInfoA(request.get(), field | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr)) {
    return std::nullopt;
  }
  return value;
}

bool HasHeader(const WininetHandle& request, DWORD field) {
  DWORD size = 0;
  return HttpQueryInfoA(request.get(), field, nullptr, &size, nullptr) ||
         GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Whether Content-Length counts the bytes that reading the body yields.
bool LengthIsBinding(const WininetHandle& request, uint32_t status) {
  return status != HTTP_STATUS_NO_CONTENT && !HasHeader(request, HTTP_QUERY_CONTENT_ENCODING) &&
         !HasHeader(request, HTTP_QUERY_TRANSFER_ENCODING);
}

RequestResult DownloadFailed(DWORD error) {
  return RequestResult::Failed("Status_DownloadFailed", error);
}

}  // namespace

RequestResult WininetHttpRequest::Perform(ActiveRequest& active,
                                          std::vector<std::string>& header_lines) {
  const std::optional<std::string> header_block = BuildHeaderBlock(request_.headers);
  // The description does not quote the header, which may hold a credential.
  if (!header_block) return RequestResult::Failed("Status_Inval: CR, LF or NUL in a header", 0);

  base::ReferentPtr<WininetConnection> connection;
  const absl::Cleanup close_before_connection = [this] { handle_.reset(); };
  RequestResult result = connections_.GetConnection(active.url(), connection);
  const auto may_go_on = [&] {
    if (result.ok() && cancelled()) result = RequestResult::Cancelled();
    return result.ok();
  };
  if (may_go_on()) result = Open(*connection, active.url());
  if (may_go_on()) result = Send(*header_block);
  if (may_go_on()) result = Receive(active.response_body(), header_lines);
  return result;
}

RequestResult WininetHttpRequest::Open(const WininetConnection& connection, const RequestUrl& url) {
  // A redirect would take the body and its credentials wherever the server says, plain HTTP
  // included.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_AUTO_REDIRECT |
                      (connection.secure() ? INTERNET_FLAG_SECURE : 0);
  const std::string object_name = ObjectNameOf(url);
  handle_.reset(HttpOpenRequestA(connection.handle(), VerbOf(request_.method), object_name.c_str(),
                                 nullptr, nullptr, nullptr, flags, 0));
  if (!handle_) return LastWininetFailure();
  // No single wait may outlast the deadline. WinINet applies these to each wait that follows, but
  // under Wine neither a TLS handshake nor the response's headers heed them.
  const auto within_deadline = [this](absl::Duration limit) {
    return Remaining(limit == absl::ZeroDuration() ? absl::InfiniteDuration() : limit);
  };
  SetWininetTimeouts(handle_, {.connect = within_deadline(timeouts_.connect),
                               .transfer = within_deadline(timeouts_.transfer)});
  return RequestResult::Ok();
}

RequestResult WininetHttpRequest::Send(const std::string& header_block) {
  const bool has_body =
      VerbOf(request_.method) != std::string_view("GET") && !request_.body.empty();
  const bool sent =
      (header_block.empty() || HttpAddRequestHeadersA(handle_.get(), header_block.c_str(),
                                                      header_block.size(), HTTP_ADDREQ_FLAG_ADD)) &&
      SetWininetOption(handle_, INTERNET_OPTION_HTTP_DECODING, TRUE) &&
      HttpSendRequestA(handle_.get(), nullptr, 0, has_body ? request_.body.data() : nullptr,
                       has_body ? request_.body.size() : 0);
  return sent ? RequestResult::Ok() : LastWininetFailure();
}

RequestResult WininetHttpRequest::Receive(std::string& body,
                                          std::vector<std::string>& header_lines) {
  const std::optional<DWORD> status = QueryNumber(handle_, HTTP_QUERY_STATUS_CODE);
  if (!status) return DownloadFailed(GetLastError());
  const RequestResult response = RequestResult::Http(*status);
  if (!response.ok()) return response;
  RequestResult step = ReadBody(*status, body);
  if (step.ok() && request_.want_header_lines) step = ReadHeaderLines(header_lines);
  return step.ok() ? response : step;
}

RequestResult WininetHttpRequest::ReadBody(uint32_t status, std::string& body) {
  const size_t limit = request_.max_response_body_size;
  const std::optional<DWORD> length = QueryNumber(handle_, HTTP_QUERY_CONTENT_LENGTH);
  if (length > limit && LengthIsBinding(handle_, status)) return DropBody(body);
  const DWORD chunk_size =
      std::clamp(length.value_or(kMaxChunkSize), kMinBufferSize, kMaxChunkSize);
  const auto chunk = std::make_unique_for_overwrite<char[]>(chunk_size);
  for (;;) {
    if (cancelled()) return RequestResult::Cancelled();
    // A read waits until it has all that it asked for, so it asks for what has arrived.
    DWORD available = 0;
    if (!InternetQueryDataAvailable(handle_.get(), &available, 0, 0)) {
      return DownloadFailed(GetLastError());
    }
    if (available == 0) break;
    // One byte beyond the limit shows that the body is too long.
    const size_t room = limit - std::min(limit, body.size());
    const DWORD wanted = static_cast<DWORD>(
        std::min<size_t>({available, chunk_size, room == SIZE_MAX ? room : room + 1}));
    DWORD count = 0;
    if (!InternetReadFile(handle_.get(), chunk.get(), wanted, &count)) {
      return DownloadFailed(GetLastError());
    }
    if (count == 0) break;
    body.append(chunk.get(), count);
    if (body.size() > limit) return DropBody(body);
  }
  // WinINet takes a connection that is closed early for the end of the body.
  if (body.size() < length.value_or(0) && LengthIsBinding(handle_, status)) {
    return DownloadFailed(ERROR_INTERNET_CONNECTION_ABORTED);
  }
  return RequestResult::Ok();
}

RequestResult WininetHttpRequest::DropBody(std::string& body) {
  VORN_LOG(kWarning) << "Dropped a response body of more than " << request_.max_response_body_size
                     << " bytes.";
  std::string().swap(body);
  return RequestResult::Ok();
}

RequestResult WininetHttpRequest::ReadHeaderLines(std::vector<std::string>& lines) {
  DWORD size = 0;
  if (!HttpQueryInfoA(handle_.get(), HTTP_QUERY_RAW_HEADERS, nullptr, &size, nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER)
      return RequestResult::Failed("Status_IoFailed_1", error);
  }
  if (size == 0) return RequestResult::Ok();

  size = std::max(size, kMinBufferSize);
  std::string raw(size, '\0');
  if (!HttpQueryInfoA(handle_.get(), HTTP_QUERY_RAW_HEADERS, raw.data(), &size, nullptr)) {
    const DWORD error = GetLastError();
    return RequestResult::Failed("Status_IoFailed_2", error);
  }
  for (std::string_view line : absl::StrSplit(raw, '\0')) {
    if (line.empty()) break;
    lines.emplace_back(line);
  }
  return RequestResult::Ok();
}

}  // namespace vorn::net
