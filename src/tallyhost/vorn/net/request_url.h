#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace url {
class CanonicalUrl;
}

namespace vorn::net {

// The canonical URL of a request. An absent component reads as empty, and an invalid URL yields
// whatever could be made of it. Copies are deep; a value that was moved from has no content.
class RequestUrl {
 public:
  explicit RequestUrl(std::string_view text);
  RequestUrl(const char* text, size_t length) : RequestUrl(std::string_view(text, length)) {}
  RequestUrl(const RequestUrl& other);
  RequestUrl(RequestUrl&& other) noexcept;
  RequestUrl& operator=(RequestUrl other) noexcept;
  ~RequestUrl();

  std::string GetSpec() const;

  // The components come without their ":", "?" or "#".
  std::string GetScheme() const;
  std::string GetHost() const;
  std::string GetPath() const;
  std::string GetQuery() const;
  std::string GetFragment() const;

  // The URL's own port, or else its scheme's. -1 if there is neither, -2 if the port is invalid.
  int32_t GetEffectivePort() const;

  friend std::ostream& operator<<(std::ostream& out, const RequestUrl& url) {
    return out << url.GetSpec();
  }

 private:
  std::unique_ptr<url::CanonicalUrl> url_;
};

}  // namespace vorn::net
