#pragma once

#include <winsock2.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "absl/log/check.h"
#include "absl/strings/str_cat.h"

namespace vorn::net {

// An HTTP server on a free loopback port. It reads one request from each connection, has a handler
// answer it on a thread of its own, and closes the connection.
class LoopbackServer {
 public:
  struct Connection {
    void Write(std::string_view bytes) const { send(socket, bytes.data(), bytes.size(), 0); }

    SOCKET socket;
    // The bytes that arrived, head and body.
    std::string request;
  };
  using Handler = std::function<void(const Connection&)>;

  // Without a handler connections wait in the backlog, and nothing is read from them.
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    WSADATA data;
    CHECK_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address_);
    CHECK_EQ(bind(listener_, address(), size), 0);
    CHECK_EQ(getsockname(listener_, address(), &size), 0);
    CHECK_EQ(listen(listener_, SOMAXCONN), 0);
    if (handler_) acceptor_ = std::thread([this] { Accept(); });
  }

  // Waits for the handlers, and resets the connections in the backlog.
  ~LoopbackServer() {
    closesocket(listener_);
    if (acceptor_.joinable()) acceptor_.join();
  }

  std::string Url(std::string_view path = "/") const {
    return absl::StrCat("http://127.0.0.1:", ntohs(address_.sin_port), path);
  }

 private:
  sockaddr* address() { return reinterpret_cast<sockaddr*>(&address_); }

  void Accept() {
    std::vector<std::jthread> threads;
    for (SOCKET socket; (socket = accept(listener_, nullptr, nullptr)) != INVALID_SOCKET;) {
      threads.emplace_back([this, socket] {
        handler_({socket, ReadRequest(socket)});
        closesocket(socket);
      });
    }
  }

  static std::string ReadRequest(SOCKET socket) {
    std::string request;
    char buffer[16384];
    for (int count; !IsWhole(request) && (count = recv(socket, buffer, sizeof(buffer), 0)) > 0;) {
      request.append(buffer, count);
    }
    return request;
  }

  static bool IsWhole(const std::string& request) {
    constexpr std::string_view kLength = "\r\nContent-Length: ";
    const size_t head_end = request.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    const size_t length = request.find(kLength);
    const size_t body_size = length < head_end ? atoi(&request[length + kLength.size()]) : 0;
    return request.size() >= head_end + 4 + body_size;
  }

  const Handler handler_;
  SOCKET listener_;
  sockaddr_in address_ = {};
  std::thread acceptor_;
};

// A whole response that tells the client not to use the connection again.
inline std::string ResponseBytes(int status, std::string_view body, std::string_view headers = "") {
  return absl::StrCat("HTTP/1.1 ", status,
                      " Reason\r\nConnection: close\r\nContent-Length: ", body.size(), "\r\n",
                      headers, "\r\n", body);
}

}  // namespace vorn::net
