#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "absl/synchronization/notification.h"
#include "absl/time/time.h"
#include "vorn/net/network_interface.h"

namespace vorn::net {

inline void PrintTo(const RequestResult& result, std::ostream* out) {
  *out << "{" << static_cast<uint32_t>(result.type) << ", " << result.code << ", \""
       << result.description << "\", " << result.system_error << "}";
}

// Catches the answer to one request, and fails the test if a second one comes.
class Reply {
 public:
  ResponseCallback Callback() {
    return [this](std::string reply_body, const ResponseInfo& reply_info) {
      ASSERT_FALSE(arrived()) << "Called back twice";
      body = std::move(reply_body);
      info = reply_info;
      arrived_.Notify();
    };
  }

  bool arrived() const { return arrived_.HasBeenNotified(); }

  RequestResult Await() const {
    arrived_.WaitForNotification();
    return info;
  }

  // False if no answer came within `patience`.
  bool AwaitFor(absl::Duration patience) const {
    return arrived_.WaitForNotificationWithTimeout(patience);
  }

  std::string body;
  ResponseInfo info;

 private:
  absl::Notification arrived_;
};

}  // namespace vorn::net
