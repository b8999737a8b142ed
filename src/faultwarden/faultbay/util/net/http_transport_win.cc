#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "faultbay/util/net/http_transport.h"
#include "faultbay/util/net/user_agent.h"
#include "faultbay/util/win/scoped_handle.h"
#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/logging.h"
#include "mini_vitreon/base/parse_size.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace faultbay {
namespace {

constexpr char kContentLength[] = "Content-Length";
constexpr size_t kRequestPieceSize = 32768;
constexpr size_t kResponsePieceSize = 4096;

// Describes the thread's last error, whose text only winhttp.dll may know.
std::string WinHttpErrorText(const char* function) {
  const DWORD error = GetLastError();
  char buffer[256];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                     GetModuleHandleW(L"winhttp.dll"), error, 0, buffer, sizeof(buffer), nullptr);
  if (length == 0) {
    return base::FormatString("%s: error 0x%lx while retrieving error 0x%lx", function,
                              GetLastError(), error);
  }
  if (buffer[length - 1] == ' ') buffer[length - 1] = '\0';
  return base::FormatString("%s: %s (0x%lx)", function, buffer, error);
}

// Passes on whether a call of `function` has succeeded, and logs if it has not.
bool Succeeded(const char* function, bool succeeded) {
  if (!succeeded) {
    const std::string text = WinHttpErrorText(function);
    LOG_ERROR() << text;
  }
  return succeeded;
}

struct ScopedHINTERNETTraits : internal::EmptyIsNull {
  static void Free(HINTERNET handle) {
    Succeeded("WinHttpCloseHandle", WinHttpCloseHandle(handle));
  }
};
using ScopedHINTERNET = ScopedHandle<ScopedHINTERNETTraits>;

// The members close in the reverse order of their opening.
struct Handles {
  ScopedHINTERNET session;
  ScopedHINTERNET connection;
  ScopedHINTERNET request;
};

// 0 and NaN stand for no limit, as they do for WinHTTP.
int Milliseconds(double seconds) {
  const double wanted = std::isnan(seconds) ? 0 : seconds * 1000;
  return std::clamp<double>(wanted, std::numeric_limits<int>::min(),
                            std::numeric_limits<int>::max());
}

bool SetTimeouts(HINTERNET handle, double seconds) {
  const int ms = Milliseconds(seconds);
  return Succeeded("WinHttpSetTimeouts", WinHttpSetTimeouts(handle, ms, ms, ms, ms));
}

// The wait for the head of the answer has a time-out of its own, which WinHttpSetTimeouts leaves
// alone, and which Wine's WinHTTP otherwise takes to be endless.
bool SetResponseTimeout(HINTERNET request, double seconds) {
  DWORD ms = std::max(Milliseconds(seconds), 0);
  return Succeeded(
      "WinHttpSetOption",
      WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof(ms)));
}

// What the caller of an exchange and the thread that runs it share. With a deadline the caller may
// leave at it, since no WinHTTP of ours ends a call that a trickling server draws out: closing the
// request's handle from another thread does not, under Wine. Without one the caller runs it itself.
struct SharedExchange {
  std::mutex mutex;
  std::condition_variable changed;
  // The caller's, which only the caller destroys.
  std::unique_ptr<HTTPRequestBody> body;  // Guarded by mutex.
  bool left = false;                      // Guarded by mutex.
  bool good_status = false;               // Guarded by mutex.
  // Set only if the status was good, as the caller's string would be, and filled as it arrives.
  std::optional<std::string> response;  // Guarded by mutex.
  // Set before the exchange's handles close, which nobody needs to wait for.
  bool ended = false;  // Guarded by mutex.

  bool CallerLeft() {
    const std::lock_guard lock(mutex);
    return left;
  }
};

// Hands on the caller's body for as long as the caller waits.
class SharedBody final : public HTTPRequestBody {
 public:
  explicit SharedBody(std::shared_ptr<SharedExchange> shared) : shared_(std::move(shared)) {}

  FileOperationResult ReadChunk(uint8_t* buffer, size_t max_size) override {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->left) return -1;
    return shared_->body ? shared_->body->ReadChunk(buffer, max_size) : 0;
  }

 private:
  const std::shared_ptr<SharedExchange> shared_;
};

struct Destination {
  std::wstring host;
  INTERNET_PORT port;
  // The path and the query.
  std::wstring target;
  bool secure;
};

std::optional<Destination> SplitUrl(const std::string& url) {
  const std::wstring wide_url = base::ConvertUtf8ToWide(url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof(parts);
  // A length without a buffer asks for a pointer into the URL.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!Succeeded("WinHttpCrackUrl", WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts))) {
    return std::nullopt;
  }
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return Destination{.host = {parts.lpszHostName, parts.dwHostNameLength},
                     .port = parts.nPort,
                     .target = target.substr(0, target.find(L'#')),
                     .secure = parts.nScheme == INTERNET_SCHEME_HTTPS};
}

bool AddHeader(HINTERNET request, const std::string& name, const std::string& value) {
  const std::wstring line = base::ConvertUtf8ToWide(name + ": " + value + "\r\n");
  return Succeeded(
      "WinHttpAddRequestHeaders",
      WinHttpAddRequestHeaders(request, line.c_str(), line.size(), WINHTTP_ADDREQ_FLAG_ADD));
}

bool WriteData(HINTERNET request, std::string_view data) {
  DWORD written = 0;
  return data.empty() || Succeeded("WinHttpWriteData",
                                   WinHttpWriteData(request, data.data(), data.size(), &written));
}

std::string FrameAsChunk(std::string_view data) {
  return base::FormatString("%x\r\n", static_cast<unsigned>(data.size())).append(data) + "\r\n";
}

bool ReceiveGoodStatus(HINTERNET request) {
  if (!Succeeded("WinHttpReceiveResponse", WinHttpReceiveResponse(request, nullptr))) return false;
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!Succeeded("WinHttpQueryHeaders",
                 WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                     WINHTTP_NO_HEADER_INDEX))) {
    return false;
  }
  if (status >= 200 && status <= 203) return true;
  LOG_ERROR() << "HTTP status " << status;
  return false;
}

// One request, run on the calling thread, which keeps `shared` up to date.
class Exchange {
 public:
  Exchange(HTTPRequest request, SharedExchange& shared, bool wants_body)
      : request_(std::move(request)), shared_(shared), wants_body_(wants_body) {}

  void Run() {
    Handles handles;
    Perform(&handles);
    const std::lock_guard lock(shared_.mutex);
    shared_.ended = true;
    shared_.changed.notify_one();
  }

 private:
  void Perform(Handles* handles) {
    if (!HeadersAreSafe() || !OpenSession(handles) || !OpenRequest(handles)) return;
    const HINTERNET request = handles->request.get();
    const std::optional<size_t> length = FixedLength();
    if (SendHeaders(request, length) && SendBody(request, /*chunked=*/!length) &&
        ReceiveGoodStatus(request)) {
      ReadAnswer(request);
    }
  }

  // The line leaves the header out, as it may hold a secret.
  bool HeadersAreSafe() const {
    constexpr std::string_view kForbidden("\r\n\0", 3);
    for (const auto& [name, value] : request_.headers) {
      if ((name + value).find_first_of(kForbidden) != std::string::npos) {
        LOG_ERROR() << "HTTP header holds CR, LF or NUL";
        return false;
      }
    }
    return true;
  }

  bool OpenSession(Handles* exchange) const {
    const std::wstring agent = base::ConvertUtf8ToWide(UserAgent());
    exchange->session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!Succeeded("WinHttpOpen", exchange->session.is_valid())) return false;
    return SetTimeouts(exchange->session.get(), request_.timeout);
  }

  bool OpenRequest(Handles* exchange) const {
    const std::optional<Destination> to = SplitUrl(request_.url);
    if (!to) return false;
    exchange->connection.reset(
        WinHttpConnect(exchange->session.get(), to->host.c_str(), to->port, 0));
    if (!Succeeded("WinHttpConnect", exchange->connection.is_valid())) return false;
    const std::wstring method = base::ConvertUtf8ToWide(request_.method);
    exchange->request.reset(WinHttpOpenRequest(
        exchange->connection.get(), method.c_str(), to->target.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, to->secure ? WINHTTP_FLAG_SECURE : 0));
    // Some WinHTTPs, Wine's among them, do not bound a request by the time-outs of its session.
    return Succeeded("WinHttpOpenRequest", exchange->request.is_valid()) &&
           SetTimeouts(exchange->request.get(), request_.timeout) &&
           SetResponseTimeout(exchange->request.get(), ResponseWaitSeconds());
  }

  // The head of the answer comes only once the server has read the whole body, whose last bytes
  // may still lie in the sockets' buffers when the last write returns: over a slow link, for longer
  // than a time-out. A deadline bounds that wait instead.
  double ResponseWaitSeconds() const {
    const int timeout_ms = Milliseconds(request_.timeout);
    const bool deadline_is_later = timeout_ms > 0 && Milliseconds(request_.deadline) > timeout_ms;
    return deadline_is_later ? request_.deadline : request_.timeout;
  }

  std::optional<size_t> FixedLength() const {
    const auto header = request_.headers.find(kContentLength);
    size_t length = 0;
    if (header != request_.headers.end() && base::ParseSize(header->second, &length)) return length;
    return std::nullopt;
  }

  bool SendHeaders(HINTERNET request, std::optional<size_t> length) const {
    // WinHTTP writes the length's header itself, unless the length does not fit its argument.
    const bool length_fits = length && *length <= MAXDWORD;
    for (const auto& [name, value] : request_.headers) {
      if (name == kContentLength && (length_fits || !length)) continue;
      if (!AddHeader(request, name, value)) return false;
    }
    if (!length && !AddHeader(request, "Transfer-Encoding", "chunked")) return false;
    const DWORD total = length_fits ? *length : WINHTTP_IGNORE_REQUEST_TOTAL_LENGTH;
    return Succeeded("WinHttpSendRequest",
                     WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                        WINHTTP_NO_REQUEST_DATA, 0, total, 0));
  }

  // Hands on the good status at once, and then each piece of the body as it comes, so that a
  // caller who leaves at the deadline has all that came by then. A good status says that the server
  // has taken the whole request, so however the body ends, what came of it is the answer. The rest
  // of an answer that is longer than the caller keeps is never read: closing the request drops it.
  void ReadAnswer(HINTERNET request) {
    {
      const std::lock_guard lock(shared_.mutex);
      shared_.good_status = true;
      if (!wants_body_) return;
      shared_.response.emplace();
    }
    size_t room = request_.max_response_size;
    char piece[kResponsePieceSize];
    DWORD size = 0;
    // Wine's WinHttpReadData waits for as much as it was asked for, which a trickle draws out.
    while (room > 0 && !shared_.CallerLeft() &&
           Succeeded("WinHttpQueryDataAvailable", WinHttpQueryDataAvailable(request, &size))) {
      if (size == 0) return;
      const auto wanted = static_cast<DWORD>(std::min<size_t>({size, sizeof(piece), room}));
      if (!Succeeded("WinHttpReadData", WinHttpReadData(request, piece, wanted, &size))) return;
      room -= size;
      const std::lock_guard lock(shared_.mutex);
      if (!shared_.left) shared_.response->append(piece, size);
    }
  }

  bool SendBody(HINTERNET request, bool chunked) {
    std::vector<uint8_t> buffer(kRequestPieceSize);
    FileOperationResult size = 0;
    do {
      if (request_.body) size = request_.body->ReadChunk(buffer.data(), buffer.size());
      if (size < 0) return false;
      // The empty piece at the end makes the closing chunk.
      const std::string_view piece(reinterpret_cast<const char*>(buffer.data()), size);
      if (!WriteData(request, chunked ? FrameAsChunk(piece) : piece)) return false;
    } while (size > 0);
    return true;
  }

  HTTPRequest request_;
  SharedExchange& shared_;
  const bool wants_body_;
};

class HTTPTransportWin final : public HTTPTransport {
 public:
  explicit HTTPTransportWin(HTTPRequest request) : HTTPTransport(std::move(request)) {}

  bool ExecuteSynchronously(std::string* response_body) override {
    const auto shared = std::make_shared<SharedExchange>();
    shared->body = std::move(request_.body);
    request_.body = std::make_unique<SharedBody>(shared);
    auto exchange = [shared, request = TakeRequest(),
                     wants_body = response_body != nullptr]() mutable {
      Exchange(std::move(request), *shared, wants_body).Run();
    };
    const int deadline_ms = Milliseconds(request_.deadline);
    if (deadline_ms > 0) {
      std::thread(std::move(exchange)).detach();
    } else {
      exchange();
    }

    std::unique_lock lock(shared->mutex);
    const bool ended = shared->changed.wait_for(lock, std::chrono::milliseconds(deadline_ms),
                                                [&] { return shared->ended; });
    // The body may read files that are gone once we have returned.
    shared->left = true;
    shared->body.reset();
    if (response_body != nullptr && shared->response) *response_body = std::move(*shared->response);
    if (!ended) {
      ::logging::LogMessage(LOGGING_SITE,
                            shared->good_status ? ::logging::kWarning : ::logging::kError)
          << "HTTP exchange cut short at its deadline of " << request_.deadline << " s";
    }
    return shared->good_status;
  }

 private:
  // The body can be sent only once.
  HTTPRequest TakeRequest() {
    return {.url = request_.url,
            .method = request_.method,
            .headers = request_.headers,
            .body = std::move(request_.body),
            .timeout = request_.timeout,
            .deadline = request_.deadline,
            .max_response_size = request_.max_response_size};
  }
};

}  // namespace

std::unique_ptr<HTTPTransport> HTTPTransport::Create(HTTPRequest request) {
  return std::make_unique<HTTPTransportWin>(std::move(request));
}

}  // namespace faultbay
