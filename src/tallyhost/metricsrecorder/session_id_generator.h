#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumen::games::metricsrecorder {

// Returns `length` characters, each drawn uniformly from `alphabet`, which must not be empty unless
// `length` is 0. Thread-safe.
std::string RandomString(size_t length, std::string_view alphabet);

class SessionIdGenerator {
 public:
  virtual ~SessionIdGenerator() = default;

  virtual std::string GenerateSessionId() = 0;
};

// Makes ids of 36 random lower-case letters. Thread-safe.
class BaseSessionIdGenerator : public SessionIdGenerator {
 public:
  std::string GenerateSessionId() override;
};

}  // namespace lumen::games::metricsrecorder
