#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "faultbay/util/file/file_io.h"

namespace faultbay {

// The source of a request's body.
class HTTPRequestBody {
 public:
  virtual ~HTTPRequestBody() = default;

  // Places up to `max_size` bytes in `buffer` and returns their count: 0 at the end of the body,
  // and -1 after an error, which the body reports itself.
  virtual FileOperationResult ReadChunk(uint8_t* buffer, size_t max_size) = 0;
};

// All text is UTF-8.
struct HTTPRequest {
  std::string url;
  std::string method = "POST";
  // With a valid "Content-Length" the body goes out as it is, and otherwise in chunks.
  std::map<std::string, std::string> headers;
  // Null stands for an empty body.
  std::unique_ptr<HTTPRequestBody> body;
  // In seconds, for each of resolving, connecting, sending and receiving, except that a later
  // deadline bounds the wait for the head of the answer. 0 and NaN set no limit.
  double timeout = 30;
  // In seconds, for the whole exchange, which a server that answers slowly but never falls silent
  // for `timeout` could otherwise draw out without end. 0 and NaN set no limit.
  double deadline = 0;
  // The most of the answer's body that is read. The rest is never read.
  size_t max_response_size = std::numeric_limits<size_t>::max();
};

// Performs one request, on the calling thread and without retries.
class HTTPTransport {
 public:
  // The transport over WinHTTP.
  static std::unique_ptr<HTTPTransport> Create(HTTPRequest request);

  virtual ~HTTPTransport() = default;

  // True if the server answered with a status from 200 to 203 before the deadline. Then, unless it
  // is null, `response_body` holds what was read of the answer: all of it, its first
  // `max_response_size` bytes, or what came before a failure or the deadline. Otherwise it is left
  // untouched. Logs every failure, and a good answer that the deadline cut short. A header that
  // holds CR, LF or NUL is never sent. Returns soon after the deadline, with the body read no
  // further.
  virtual bool ExecuteSynchronously(std::string* response_body) = 0;

 protected:
  explicit HTTPTransport(HTTPRequest request) : request_(std::move(request)) {}

  HTTPRequest request_;
};

}  // namespace faultbay
